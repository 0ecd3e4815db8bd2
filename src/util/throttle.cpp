/*
 * Keeps the last send time and a pending flag: with a 100 ms interval and a send at 0, a change at
 * 30 waits 70.
 */
#include "util/throttle.h"

namespace util {

std::optional<Throttle::Clock::duration> Throttle::changed(Clock::time_point now) {
  if (planned_) return std::nullopt;
  planned_ = true;
  if (!last_sent_ || now - *last_sent_ >= interval_) return Clock::duration::zero();
  return *last_sent_ + interval_ - now;
}

void Throttle::sent(Clock::time_point now) {
  last_sent_ = now;
  planned_ = false;
}

}  // namespace util
