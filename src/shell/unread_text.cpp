#include "shell/unread_text.h"

namespace shell {

std::string unread_badge_text(std::uint64_t count) {
  if (count == 0) return {};
  return count > 99 ? "99+" : std::to_string(count);
}

std::string unread_tooltip_text(std::uint64_t count) {
  return count == 0 ? std::string() : std::to_string(count) + " unread";
}

}  // namespace shell
