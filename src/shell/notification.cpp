#include "shell/notification.h"

#include <string_view>

#include "util/utf8.h"

namespace shell {

namespace {

constexpr std::string_view cut_mark = "\u2026";

void cut_to(std::string& text, std::size_t max_bytes) {
  // The bus carries only valid UTF-8; a message with anything else is refused whole.
  if (!util::is_valid_utf8(text)) text = util::utf8_lossy(text);
  if (text.size() <= max_bytes) return;
  text.resize(util::utf8_prefix(text, max_bytes - cut_mark.size()).size());
  text += cut_mark;
}

}  // namespace

Notification within_limits(Notification notification) {
  cut_to(notification.title, max_notification_title_bytes);
  cut_to(notification.body, max_notification_body_bytes);
  if (notification.icon_image.size() > max_notification_icon_bytes ||
      !is_icon_image(notification.icon_image)) {
    notification.icon_image.clear();
  }
  return notification;
}

}  // namespace shell
