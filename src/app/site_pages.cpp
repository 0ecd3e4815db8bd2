#include "app/site_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "shell/url.h"
#include "util/main_window_label.h"

namespace app {

namespace {

// Second-level names under which country domains register names for others.
constexpr std::array kSharedSecondLevel = {"ac", "co",  "com", "edu", "go",  "gob", "gov",
                                           "ne", "net", "or",  "org", "mil", "nic"};

std::string lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool is_ip_address(std::string_view host) {
  return host.find(':') != std::string_view::npos ||
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || std::isdigit(c); });
}

std::vector<std::string_view> labels_of(std::string_view host) {
  std::vector<std::string_view> labels;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot - start));
    if (dot == std::string_view::npos) return labels;
    start = dot + 1;
  }
}

}  // namespace

std::string registrable_domain(std::string_view host) {
  std::string lower = lowercase(host);
  if (lower.ends_with('.')) lower.pop_back();
  if (lower.empty() || is_ip_address(lower)) return lower;
  const auto labels = labels_of(lower);
  std::size_t kept = 2;
  if (labels.size() >= 3 && labels.back().size() == 2 &&
      std::find(kSharedSecondLevel.begin(), kSharedSecondLevel.end(), labels[labels.size() - 2]) !=
          kSharedSecondLevel.end()) {
    kept = 3;
  }
  if (labels.size() <= kept) return lower;
  std::size_t from = lower.size();
  for (std::size_t i = 0; i < kept; ++i) from = lower.rfind('.', from - 1);
  return lower.substr(from + 1);
}

bool is_site_page_in_main_window(std::string_view window_label, std::string_view page_url,
                                 std::string_view start_url) {
  if (window_label != util::main_window_label) return false;
  const auto page = shell::parse_url(page_url);
  const auto start = shell::parse_url(start_url);
  if (!page || !start || page->scheme != "https" || page->host.empty()) return false;
  return registrable_domain(page->host) == registrable_domain(start->host);
}

}  // namespace app
