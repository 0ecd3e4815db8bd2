/*
 * Decides how a page's notification icon may reach the desktop: an http or https address is passed
 * on as given, and a base64 data: URL is decoded here and kept only when its bytes look like an
 * image. The media type of a data: URL must match one of the listed heads exactly, ignoring case,
 * so any extra parameter before the comma rules it out. is_icon_image checks the decoded bytes
 * only by their first bytes.
 */
#include "shell/notification_icon.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "shell/external_url.h"
#include "util/ascii.h"

namespace shell {

namespace {

constexpr std::array data_image_heads = {
    "data:image/png;base64",
    "data:image/jpeg;base64",
    "data:image/gif;base64",
    "data:image/webp;base64",
    "data:image/bmp;base64",
    "data:image/x-icon;base64",
    "data:image/vnd.microsoft.icon;base64",
};

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict base64 (padding optional); nothing for any other character or a decoded size above the
// bound, found out before anything is decoded.
std::optional<std::string> base64_decode(std::string_view text, std::size_t max_bytes) {
  while (text.ends_with('=')) text.remove_suffix(1);
  // Judges the size before decoding. Four characters give three bytes, and a remainder of 1 cannot
  // occur in base64. Ten characters estimate to 8 bytes but decode to 7, so the estimate may run
  // up to two over the bound; the exact check comes after decoding.
  if (text.size() % 4 == 1 || text.size() / 4 * 3 + (text.size() % 4) > max_bytes + 2) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const int value = base64_value(c);
    if (value < 0) return std::nullopt;
    // The bits are unsigned, so high bits that fall off are harmless: only the low 8 + count bits
    // are ever read. Fewer than 8 bits left at the end make no byte.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xff);
    }
  }
  if (bytes.size() > max_bytes) return std::nullopt;
  return bytes;
}

}  // namespace

NotificationIconSource notification_icon_source(std::string_view page_icon) {
  // Only the lowercased head decides the scheme, so "HTTPS:" and "Data:" are recognised, but a Web
  // address is returned exactly as the page sent it.
  const std::string head =
      util::ascii_lowercase(page_icon.substr(0, std::min<std::size_t>(page_icon.size(), 64)));
  if (head.starts_with("data:")) {
    const auto comma = page_icon.find(',');
    if (comma == std::string_view::npos ||
        std::find(data_image_heads.begin(), data_image_heads.end(),
                  util::ascii_lowercase(page_icon.substr(0, comma))) == data_image_heads.end()) {
      return {};
    }
    auto image = base64_decode(page_icon.substr(comma + 1), max_notification_icon_bytes);
    if (!image || !is_icon_image(*image)) return {};
    return {NotificationIconSource::From::Data, "", std::move(*image)};
  }
  if (!head.starts_with("http:") && !head.starts_with("https:")) return {};
  if (!check_external_url(page_icon)) return {};
  return {NotificationIconSource::From::Web, std::string(page_icon), ""};
}

bool is_icon_image(std::string_view bytes) {
  constexpr std::array<std::string_view, 6> kStarts = {
      std::string_view("\x89PNG\r\n\x1a\n", 8),
      std::string_view("\xff\xd8\xff", 3),
      "GIF87a",
      "GIF89a",
      "BM",
      std::string_view("\0\0\1\0", 4),
  };
  if (std::any_of(kStarts.begin(), kStarts.end(),
                  [bytes](std::string_view start) { return bytes.starts_with(start); })) {
    return true;
  }
  // WebP needs 12 bytes: "RIFF" at the start and "WEBP" at offset 8.
  return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

}  // namespace shell
