#pragma once
// Passes on a value that changes often at most once per interval, the latest one winning: the first
// change after a quiet interval goes out at once, later ones wait for the end of the interval and
// go out together, as the value is then.
#include <chrono>
#include <optional>

namespace util {

class Throttle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Throttle(Clock::duration interval) : interval_(interval) {}

  // The value changed at `now`. Gives how long to wait before sending it (zero: send now), or
  // nothing when a send is already planned, which will carry this change too.
  std::optional<Clock::duration> changed(Clock::time_point now);
  // The value went out at `now` (the planned send included).
  void sent(Clock::time_point now);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_sent_;
  bool planned_ = false;
};

}  // namespace util
