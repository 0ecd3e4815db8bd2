#include "app/attention/unread_count.h"

#include <cmath>

namespace app {

namespace {

constexpr std::size_t most_digits = 16;

}  // namespace

std::optional<std::uint64_t> count_in_title(std::string_view title) {
  if (title.empty() || title.front() != '(') return std::nullopt;
  std::uint64_t count = 0;
  std::size_t at = 1;
  for (; at < title.size() && title[at] >= '0' && title[at] <= '9'; ++at) {
    if (at > most_digits) return std::nullopt;
    count = count * 10 + static_cast<std::uint64_t>(title[at] - '0');
  }
  if (at == 1 || at >= title.size() || title[at] != ')') return std::nullopt;
  if (at + 1 < title.size() && title[at + 1] != ' ') return std::nullopt;
  if (count > largest_unread_count) return std::nullopt;
  return count;
}

std::optional<std::uint64_t> count_of_badge(const util::Json& value) {
  if (value.is_null()) return 0;
  if (value.is_number_unsigned()) {
    const auto count = value.get<std::uint64_t>();
    if (count <= largest_unread_count) return count;
    return std::nullopt;
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (number >= 0 && number <= static_cast<double>(largest_unread_count) &&
        std::trunc(number) == number) {
      return static_cast<std::uint64_t>(number);
    }
  }
  return std::nullopt;
}

UnreadCount::Change UnreadCount::set_badge(std::uint64_t count) {
  badge_used_ = true;
  return show(count);
}

UnreadCount::Change UnreadCount::set_title_count(std::optional<std::uint64_t> count) {
  if (badge_used_) return {shown_, false};
  return show(count.value_or(0));
}

UnreadCount::Change UnreadCount::show(std::uint64_t count) {
  const bool grew = count > shown_;
  shown_ = count;
  return {shown_, grew};
}

}  // namespace app
