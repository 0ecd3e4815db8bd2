#pragma once
// The image of a page's notification icon, as the program gets it itself.
#include <string>
#include <string_view>

#include "shell/app.h"

namespace app {

// The image a data: URL carries, or the one fetched from an http or https address with the main
// window's session, at most shell::max_notification_icon_bytes and within a few seconds; empty for
// any other icon, a failed fetch or a response that is no image: the notification then shows the
// program's icon. Waits for the network: not on the main thread.
std::string notification_icon_image(shell::App& app, std::string_view page_icon);

}  // namespace app
