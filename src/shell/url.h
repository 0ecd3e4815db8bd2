#pragma once
// Absolute URL parsing, as far as the program needs it.
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct Url {
  std::string scheme;
  // Empty for URLs without a host (data:, about:blank, file:///x).
  std::string host;
  std::string text;
  // "scheme://host[:port]", the port only when the text names one; empty without a host.
  std::string origin;
};

// Nothing when the text is not an absolute URL.
std::optional<Url> parse_url(std::string_view text);

}  // namespace shell
