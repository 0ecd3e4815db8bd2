// Notification icons from pages: only an http(s) address, kept as given, or the bytes of a bounded
// image from a data: URL come out; a local path never does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/must.h"
#include "shell/notification_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto source = shell::notification_icon_source(text);
  using From = shell::NotificationIconSource::From;
  switch (source.from) {
    case From::Web:
      MUST(source.url == text && source.image.empty());
      MUST(text.find("://") != std::string_view::npos && text.front() != '/');
      break;
    case From::Data:
      MUST(source.url.empty() && source.image.size() <= shell::max_notification_icon_bytes);
      MUST(shell::is_icon_image(source.image));
      break;
    case From::Nothing:
      MUST(source.url.empty() && source.image.empty());
      break;
  }
  return 0;
}
