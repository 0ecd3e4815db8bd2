#include "shell/external_url.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace shell {

namespace {

constexpr std::array kOpenedSchemes = {"http", "https", "mailto", "tel"};

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

util::Status refuse(std::string_view reason) {
  return util::error("URL not opened outside the application: " + std::string(reason));
}

}  // namespace

util::Status check_external_url(std::string_view url) {
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return refuse("it contains spaces or control characters");
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(url.front())) ||
      !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
    return refuse("it is not an absolute URL");
  }
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(kOpenedSchemes.begin(), kOpenedSchemes.end(), scheme) == kOpenedSchemes.end()) {
    return refuse("the scheme " + scheme + " is not one of http, https, mailto, tel");
  }
  if (scheme == "http" || scheme == "https") {
    const std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return refuse("a web address needs a host");
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (authority.find('@') != std::string_view::npos) {
      return refuse("it carries a user name or password");
    }
    if (authority.empty() || authority.front() == ':') return refuse("a web address needs a host");
  } else if (colon + 1 == url.size()) {
    return refuse("it names no recipient");
  }
  return {};
}

}  // namespace shell
