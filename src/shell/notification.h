#pragma once
// A desktop notification as pages send it, and the bounds of what is handed to the desktop.
#include <cstddef>
#include <functional>
#include <string>

#include "shell/notification_icon.h"

namespace shell {

struct Notification {
  std::string title;
  std::string body;
  // An image the program holds itself (see notification_icon.h), handed to the server as a file of
  // the program's own; empty: the program's icon.
  std::string icon_image;
  // Names the notification for withdrawing it later; empty for one that is never withdrawn.
  std::string key = {};
  // Runs on the main thread when the person clicks the notification, with the desktop's activation
  // token for the click (empty when the server gave none); may be empty.
  std::function<void(const std::string& activation_token)> on_click = {};
};

// A notification server shows a line of title and a few lines of body; anything near the session
// bus's message limit would make the bus drop the program's connection.
inline constexpr std::size_t max_notification_title_bytes = 1024;
inline constexpr std::size_t max_notification_body_bytes = 16 * 1024;

// Title and body cut between characters to their bounds, each cut marked with "…", and invalid
// UTF-8 in them replaced with U+FFFD; an icon image larger than max_notification_icon_bytes or not
// an image of a known kind is left out.
Notification within_limits(Notification notification);

}  // namespace shell
