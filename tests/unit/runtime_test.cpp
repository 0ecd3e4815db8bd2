#include "shell/runtime.h"

#include <gtest/gtest.h>

#include <future>

namespace {

TEST(Runtime, a_task_never_waits_behind_tasks_that_hold_their_workers) {
  shell::Runtime runtime(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Several long tasks (as downloads are) hold workers until released...
  for (int i = 0; i < 5; ++i) runtime.spawn([released] { released.wait(); });
  // ...and a short task still runs meanwhile, now and from a timer.
  std::promise<void> ran;
  runtime.spawn([&ran] { ran.set_value(); });
  std::promise<void> timed;
  runtime.spawn_after(std::chrono::milliseconds(10), [&timed] { timed.set_value(); });
  ran.get_future().get();
  timed.get_future().get();
  release.set_value();
}

}  // namespace
