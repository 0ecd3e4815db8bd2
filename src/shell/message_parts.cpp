#include "shell/message_parts.h"

#include <algorithm>
#include <cstdio>

#include "shell/bridge_message.h"

namespace shell {

namespace {
constexpr std::size_t max_open_messages = 4;
constexpr unsigned long max_reserved_parts = 256;
}  // namespace

util::Result<std::optional<std::string>> MessageParts::add(const std::string& token,
                                                           std::string part) {
  const auto header_end = part.find('\n');
  char id[32] = {};
  unsigned long index = 0;
  unsigned long count = 0;
  if (!is_part(part) || header_end == std::string::npos ||
      std::sscanf(part.substr(1, header_end - 1).c_str(), "%31s %lu %lu", id, &index, &count) !=
          3 ||
      index >= count) {
    return util::error("Invalid message part");
  }
  const std::string key = token + " " + id;
  auto open = open_.find(key);
  if (open == open_.end()) {
    if (index != 0) return util::error("Invalid message part");
    if (open_.size() >= max_open_messages) open_.erase(open_.begin());
    open = open_.emplace(key, Partial{}).first;
    // Growing the text part by part would copy it again and again on the main thread; the count
    // comes from the page, so what is set aside for it is bounded.
    open->second.text.reserve(std::min<unsigned long>(count, max_reserved_parts) *
                              bridge_part_size);
  }
  Partial& message = open->second;
  if (index != message.next_index) {
    open_.erase(open);
    return util::error("Invalid message part");
  }
  message.text.append(part, header_end + 1);
  ++message.next_index;
  if (index + 1 < count) return std::optional<std::string>();
  std::string complete = std::move(message.text);
  open_.erase(open);
  return std::optional<std::string>(std::move(complete));
}

}  // namespace shell
