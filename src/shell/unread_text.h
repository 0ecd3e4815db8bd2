#pragma once
// How an unread count reads where there is little room: on the tray icon and in its tooltip.
#include <cstdint>
#include <string>

namespace shell {

// "" for 0, the number up to 99, then "99+": more digits would not fit on an icon.
std::string unread_badge_text(std::uint64_t count);

// "" for 0, else "3 unread".
std::string unread_tooltip_text(std::uint64_t count);

}  // namespace shell
