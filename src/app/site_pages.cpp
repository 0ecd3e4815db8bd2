/*
 * Decides whether a URL belongs to the wrapped site by comparing registrable domains. The host is
 * lowercased, split into labels and matched against the compiled-in public suffix table, which is
 * parsed once on first use. The longest public suffix is found and one more label is kept.
 * is_site_page applies this to the page and start URLs and admits only https pages; the
 * main-window variant also requires the main window's label.
 */
#include "app/site_pages.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/config/embedded_config.h"
#include "shell/url.h"
#include "util/ascii.h"
#include "util/main_window_label.h"

namespace app {

namespace {

bool is_ip_address(std::string_view host) {
  // Any colon counts as an IPv6 address. A host of only dots and digits counts as IPv4, so a name
  // like "10.20" does too.
  return host.find(':') != std::string_view::npos ||
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || std::isdigit(c); });
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // The result always has at least one part. Empty text gives one empty part, and "a..b" gives
  // "a", "", "b". When no separator is left, substr with npos takes the rest.
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::string join(std::span<const std::string_view> labels) {
  std::string joined;
  for (const std::string_view label : labels) {
    if (!joined.empty()) joined += '.';
    joined += label;
  }
  return joined;
}

// The compiled-in public suffix table, "TLD:RULE,RULE,..." a line, read once: the rules under each
// top-level label, written without that label ("co" for co.uk, "*" for *.ck, "!www" for !www.ck).
using SuffixRules = std::unordered_map<std::string, std::unordered_set<std::string>>;

const SuffixRules& suffix_rules() {
  // A function-local static, so the table is built once, and concurrent first calls wait for that
  // one build.
  static const SuffixRules rules = [] {
    SuffixRules table;
    for (const std::string_view line : split(embedded::public_suffixes.view(), '\n')) {
      const auto colon = line.find(':');
      // Lines without a colon, such as a trailing empty line, are skipped.
      if (colon == std::string_view::npos) continue;
      auto& under = table[std::string(line.substr(0, colon))];
      for (const std::string_view rule : split(line.substr(colon + 1), ',')) under.emplace(rule);
    }
    return table;
  }();
  return rules;
}

}  // namespace

std::string registrable_domain(std::string_view host) {
  std::string lower = util::ascii_lowercase(host);
  if (lower.ends_with('.')) lower.pop_back();
  // This check runs after lowercasing and dropping one trailing dot, so "LOCALHOST." gives
  // "localhost".
  if (lower.find('.') == std::string::npos || is_ip_address(lower)) return lower;
  const auto labels = split(lower, '.');
  const std::size_t last = labels.size() - 1;
  const auto found = suffix_rules().find(std::string(labels[last]));
  const auto has = [&](const std::string& rule) {
    return found != suffix_rules().end() && found->second.contains(rule);
  };
  // Every top-level label is a public suffix; longer rules, exceptions and wildcards come from the
  // table, the longest matching rule winning and an exception taking one label off.
  std::size_t suffix_length = 1;
  // Worked example for "a.b.co.uk" with the rule "co" under "uk". At length 2 the rule is "co",
  // which matches, so the suffix has 2 labels. At length 3 neither "b.co" nor "*.co" matches, and
  // at 4 neither "a.b.co" nor "*.b.co" does. The result keeps three labels: "b.co.uk".
  for (std::size_t length = 2; length <= labels.size(); ++length) {
    const auto below_tld = std::span(labels).subspan(labels.size() - length, length - 1);
    const std::string rule = join(below_tld);
    if (has("!" + rule)) {
      suffix_length = length - 1;
      break;
    }
    const std::string rest = join(below_tld.subspan(1));
    // For length 2 the wildcard is plain "*", since no label sits between it and the top-level
    // label.
    if (has(rule) || has(rest.empty() ? "*" : "*." + rest)) suffix_length = length;
  }
  // A host that is itself a public suffix, as "co.uk", is returned whole.
  if (suffix_length >= labels.size()) return lower;
  return join(std::span(labels).subspan(labels.size() - suffix_length - 1));
}

bool is_site_page(std::string_view page_url, std::string_view start_url) {
  const auto page = shell::parse_url(page_url);
  const auto start = shell::parse_url(start_url);
  // Only the page must be https; the start URL's scheme is not checked here.
  if (!page || !start || page->scheme != "https" || page->host.empty()) return false;
  return registrable_domain(page->host) == registrable_domain(start->host);
}

bool is_site_page_in_main_window(std::string_view window_label, std::string_view page_url,
                                 std::string_view start_url) {
  return window_label == util::main_window_label && is_site_page(page_url, start_url);
}

}  // namespace app
