// The bridge's wire form: a whole message, and the same bytes cut into parts. Every input gives a
// call or a clean error; parts never hold more than a few messages open.
#include "shell/bridge_message.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/must.h"
#include "shell/message_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto message = shell::parse_bridge_message(text); !message) MUST(!message.error().empty());

  // The input as a page sending parts would: parts separated by a 0x02 byte.
  shell::MessageParts parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\x02', start);
    if (end == std::string_view::npos) end = text.size();
    auto whole = parts.add("token", std::string(text.substr(start, end - start)));
    if (whole && whole.value()) (void)shell::parse_bridge_message(*whole.value());
    MUST(parts.open_messages() <= 4);
    start = end + 1;
  }
  return 0;
}
