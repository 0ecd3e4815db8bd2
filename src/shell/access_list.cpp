/*
 * Decides whether a page may call an operation: some capability must name both the window label
 * and the operation, and either the page is served under the program's own scheme or its URL
 * matches one of that capability's remote patterns. Matching splits the URL and the pattern into
 * scheme and host, compares the schemes exactly and globs the host.
 */
#include "shell/access_list.h"

#include <algorithm>
#include <cctype>

namespace shell {

namespace {

// Glob match where '*' stands for one or more characters.
bool glob_match(std::string_view pattern, std::string_view text) {
  // An empty pattern matches only an empty rest of text.
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // Starting at one means "*" never matches nothing: "*.com" does not match ".com".
    for (size_t taken = 1; taken <= text.size(); ++taken) {
      if (glob_match(pattern.substr(1), text.substr(taken))) return true;
    }
    return false;
  }
  // Literal characters compare case-sensitively.
  return !text.empty() && pattern.front() == text.front() &&
         glob_match(pattern.substr(1), text.substr(1));
}

struct SchemeAndHost {
  std::string_view scheme;
  std::string_view host;
};

bool split_url(std::string_view url, SchemeAndHost& out) {
  const auto colon = url.find("://");
  // Needs "://" after a non-empty scheme, so "mailto:x" and "://x" never match.
  if (colon == std::string_view::npos || colon == 0) return false;
  out.scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 3);
  // The host ends at the first "/", "?" or "#".
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    // Brackets are kept; with no "]", npos plus one wraps to zero, the host is empty and the split
    // fails.
    out.host = rest.substr(0, rest.find(']') + 1);
  } else {
    // A port after ":" is cut off.
    out.host = rest.substr(0, rest.find(':'));
  }
  return !out.host.empty();
}

}  // namespace

bool names_local_scheme(std::string_view url) {
  // Only the URL side is lowered, so "SELO:x" matches; the ":" check refuses "selox:".
  return url.size() > local_scheme.size() && url[local_scheme.size()] == ':' &&
         std::equal(local_scheme.begin(), local_scheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

bool url_matches_pattern(std::string_view url, std::string_view pattern) {
  SchemeAndHost page;
  SchemeAndHost wanted;
  if (!split_url(url, page) || !split_url(pattern, wanted)) return false;
  // The schemes must be equal, case included.
  return page.scheme == wanted.scheme && glob_match(wanted.host, page.host);
}

std::string not_allowed_text(std::string_view operation, std::string_view window_label,
                             std::string_view page_url) {
  return std::string(operation) + " not allowed on window " + std::string(window_label) +
         ", URL: " + std::string(page_url);
}

bool AccessList::allows(std::string_view operation, std::string_view window_label,
                        std::string_view page_url) const {
  const bool own_content =
      page_url.starts_with(local_scheme) && page_url.substr(local_scheme.size()).starts_with("://");
  // With no capabilities every call is refused.
  return std::any_of(capabilities_.begin(), capabilities_.end(), [&](const Capability& capability) {
    const bool window_ok = std::find(capability.windows.begin(), capability.windows.end(),
                                     window_label) != capability.windows.end();
    const bool operation_ok = std::find(capability.operations.begin(), capability.operations.end(),
                                        operation) != capability.operations.end();
    const bool url_ok =
        own_content || std::any_of(capability.remote_urls.begin(), capability.remote_urls.end(),
                                   [&](const std::string& pattern) {
                                     return url_matches_pattern(page_url, pattern);
                                   });
    return window_ok && operation_ok && url_ok;
  });
}

}  // namespace shell
