#include "shell/activation_token.h"

#include <algorithm>
#include <cstdlib>

#include "util/utf8.h"

namespace shell {

std::optional<std::string> usable_activation_token(std::string_view token) {
  if (token.empty() || token.size() > max_activation_token_bytes || !util::is_valid_utf8(token)) {
    return std::nullopt;
  }
  const bool has_control = std::any_of(token.begin(), token.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  if (has_control) return std::nullopt;
  return std::string(token);
}

std::string launch_activation_token() {
  // A Wayland launcher sets the first, an X11 one the second; some set both to the same token.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* token = std::getenv(name);
    if (token != nullptr && *token != '\0') return token;
  }
  return {};
}

}  // namespace shell
