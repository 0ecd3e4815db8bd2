#pragma once
// Which icons of a page's notification reach the notification server. The server reads whatever
// it is handed (a local path, a file: URI), so it is handed only an image the program holds
// itself: one it fetched over http or https, or one a data: URL carries.
#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

// An icon image larger than this is not used: notification icons are a few KiB.
inline constexpr std::size_t max_notification_icon_bytes = 256 * 1024;

struct NotificationIconSource {
  enum class From { Nothing, Web, Data };
  From from = From::Nothing;
  // For Web: the http or https address to fetch.
  std::string url;
  // For Data: the image's bytes.
  std::string image;
};

// Web for an http or https address with a host (no user name or password, no blanks); Data for a
// base64 data: URL of a PNG, JPEG, GIF, WebP, BMP or ICO image of at most
// max_notification_icon_bytes whose bytes are such an image; Nothing for anything else, local paths
// and file: URIs included.
NotificationIconSource notification_icon_source(std::string_view page_icon);

// True for the bytes of a PNG, JPEG, GIF, WebP, BMP or ICO image, told by how they begin.
bool is_icon_image(std::string_view bytes);

}  // namespace shell
