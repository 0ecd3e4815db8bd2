#pragma once
// The desktop's token for bringing a window forward on behalf of what the person just did (a
// launch, a notification click, a tray click): XDG_ACTIVATION_TOKEN on Wayland, where a program may
// not take the focus without one, DESKTOP_STARTUP_ID on X11.
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Real tokens are a few dozen bytes; the bound keeps a request to the compositor far below the
// Wayland message limit (4 KiB), past which the connection, and with it the program, would end.
inline constexpr std::size_t max_activation_token_bytes = 1024;

// The token as the window system may be given it; nothing for an empty token, one over the bound,
// one that is not UTF-8 or one with control characters. Without a token the window comes forward
// as far as the desktop lets it.
std::optional<std::string> usable_activation_token(std::string_view token);

// The token the launcher gave this process, read from its environment; empty when it gave none.
std::string launch_activation_token();

}  // namespace shell
