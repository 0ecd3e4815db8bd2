#include "shell/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <iterator>
#include <latch>
#include <thread>

namespace {

std::ptrdiff_t threads_of_this_process() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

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

TEST(Runtime, workers_added_for_a_burst_end_once_they_have_been_idle) {
  shell::Runtime runtime(1, std::chrono::milliseconds(50));
  const auto idle = threads_of_this_process();
  constexpr int burst = 6;
  std::latch running(burst);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < burst; ++i) {
    runtime.spawn([&running, released] {
      running.count_down();
      released.wait();
    });
  }
  running.wait();
  EXPECT_GE(threads_of_this_process(), idle + burst - 1);
  release.set_value();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (threads_of_this_process() > idle && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(threads_of_this_process(), idle);

  // The kept worker still takes tasks, and a new burst gets its workers again.
  std::promise<void> ran;
  runtime.spawn([&ran] { ran.set_value(); });
  ran.get_future().get();
  std::latch again(burst);
  std::promise<void> release_again;
  std::shared_future<void> released_again = release_again.get_future().share();
  for (int i = 0; i < burst; ++i) {
    runtime.spawn([&again, released_again] {
      again.count_down();
      released_again.wait();
    });
  }
  again.wait();
  release_again.set_value();
}

}  // namespace
