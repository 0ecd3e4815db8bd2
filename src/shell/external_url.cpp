#include "shell/external_url.h"

#include <algorithm>
#include <array>
#include <string>

#include "shell/url.h"

namespace shell {

namespace {

constexpr std::array kOpenedSchemes = {"http", "https", "mailto", "tel"};

util::Status refuse(std::string_view reason) {
  return util::error("URL not opened outside the application: " + std::string(reason));
}

}  // namespace

util::Status check_external_url(std::string_view url) {
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return refuse("it contains spaces or control characters");
  }
  const auto parsed = parse_url(url);
  if (!parsed) return refuse("it is not an absolute URL");
  const std::string& scheme = parsed->scheme;
  if (std::find(kOpenedSchemes.begin(), kOpenedSchemes.end(), scheme) == kOpenedSchemes.end()) {
    return refuse("the scheme " + scheme + " is not one of http, https, mailto, tel");
  }
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//")) return refuse("a web address needs a host");
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (authority.find('@') != std::string_view::npos) {
      return refuse("it carries a user name or password");
    }
    if (authority.empty() || authority.front() == ':' || parsed->host.empty()) {
      return refuse("a web address needs a host");
    }
  } else if (rest.empty()) {
    return refuse("it names no recipient");
  }
  return {};
}

}  // namespace shell
