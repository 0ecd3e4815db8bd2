#pragma once
// The site's count of unread things, as its pages tell it: through the Badging API, or by starting
// their title with the count in parentheses. Main thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/json_read.h"

namespace app {

// The largest count a page can give: the largest integer a page's number holds exactly.
inline constexpr std::uint64_t largest_unread_count = (std::uint64_t{1} << 53) - 1;

// The count a title starts with: "(3) Messages" and "(3)" give 3. ASCII digits only (a number in
// another script's digits in parentheses is more likely part of the text than a count), at most the
// largest count, and the closing parenthesis must end the title or be followed by a space.
std::optional<std::uint64_t> count_in_title(std::string_view title);

// The count of a badge value as the page scripts send it: null clears (0); otherwise a whole
// number from 0 to the largest count. Anything else is nothing.
std::optional<std::uint64_t> count_of_badge(const util::Json& value);

// Which count shows: once a page has set the badge, the badge alone (a site that sets it and also
// counts in its title would otherwise make the count jump between the two); before that, the count
// of the site's title.
class UnreadCount {
 public:
  struct Change {
    std::uint64_t shown = 0;
    // The count shown went up: the user is asked to look.
    bool grew = false;
  };

  Change set_badge(std::uint64_t count);
  // Nothing: the title has no count.
  Change set_title_count(std::optional<std::uint64_t> count);
  std::uint64_t shown() const { return shown_; }

 private:
  Change show(std::uint64_t count);

  bool badge_used_ = false;
  std::uint64_t shown_ = 0;
};

}  // namespace app
