/*
 * Turns a page's notification icon into image bytes: shell::notification_icon_source sorts it into
 * an image carried inline, a web address, or nothing, and only a web address leads to a request.
 * That request carries the main window's session from page_session and feeds an IconReceiver,
 * which refuses a non-200 status, a body over shell::max_notification_icon_bytes, and chunks that
 * arrive after its deadline. A missing session or client gives an empty string.
 */
#include "app/invoke/notification_icons.h"

#include <chrono>

#include "app/invoke/page_session.h"
#include "shell/http_client.h"
#include "shell/notification_icon.h"

namespace app {

namespace {

// An icon that takes longer than this is not waited for: the notification would come late.
constexpr auto icon_deadline = std::chrono::seconds(10);
// The client's stall_timeout: how long the connection may stay silent.
constexpr auto icon_stall = std::chrono::seconds(5);

// Keeps the body of a successful response up to the bound and within the deadline.
class IconReceiver : public shell::HttpReceiver {
 public:
  // content_length is checked only when the server sent one; without it the bound is enforced
  // chunk by chunk.
  util::Status on_head(const shell::HttpHead& head) override {
    if (head.status != 200) return util::error("no icon at this address");
    if (head.content_length && *head.content_length > shell::max_notification_icon_bytes) {
      return util::error("the icon is too large");
    }
    return {};
  }
  util::Status on_chunk(std::span<const std::byte> chunk) override {
    // The sum is checked before appending, so image_ never passes the bound: with a bound of 1000,
    // 900 bytes kept and a 200-byte chunk are refused.
    if (image_.size() + chunk.size() > shell::max_notification_icon_bytes) {
      return util::error("the icon is too large");
    }
    // The deadline is only looked at when a chunk arrives; a silent server is left to the stall
    // timeout.
    if (std::chrono::steady_clock::now() > deadline_)
      return util::error("the icon came too slowly");
    image_.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return {};
  }
  // Moves the bytes out; call once.
  std::string take() { return std::move(image_); }

 private:
  // Set when the receiver is constructed in fetch_icon, after the session and client are ready, so
  // the ten seconds count from there.
  const std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + icon_deadline;
  std::string image_;
};

std::string fetch_icon(shell::App& app, const std::string& url) {
  auto session = page_session(app, url);
  if (!session) return {};
  auto client = shell::make_http_client({.stall_timeout = icon_stall, .session = *session});
  if (!client) return {};
  IconReceiver receiver;
  if ((*client)->get(url, receiver)) return {};
  std::string image = receiver.take();
  // Bytes that shell::is_icon_image rejects give the empty string.
  return shell::is_icon_image(image) ? image : std::string();
}

}  // namespace

std::string notification_icon_image(shell::App& app, std::string_view page_icon) {
  auto source = shell::notification_icon_source(page_icon);
  switch (source.from) {
    case shell::NotificationIconSource::From::Data:
      return std::move(source.image);
    case shell::NotificationIconSource::From::Web:
      return fetch_icon(app, source.url);
    case shell::NotificationIconSource::From::Nothing:
      break;
  }
  return {};
}

}  // namespace app
