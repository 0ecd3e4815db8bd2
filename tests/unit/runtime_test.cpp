#include "shell/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Liveness bound: a task that should run has either run by then or is stuck for good.
constexpr auto stuck = 30s;

// Tasks that hold their worker until released, counting how many run at once.
class Gate {
 public:
  std::function<void()> held_task() {
    return [this] {
      std::unique_lock lock(mutex_);
      ++running_;
      most_at_once_ = std::max(most_at_once_, running_);
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      --running_;
      ++finished_;
      changed_.notify_all();
    };
  }

  // True once `count` tasks run at the same time.
  bool wait_until_running(unsigned count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, stuck, [&] { return running_ >= count; });
  }
  bool wait_until_finished(unsigned count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, stuck, [&] { return finished_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  unsigned most_at_once() {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned running_ = 0, most_at_once_ = 0, finished_ = 0;
  bool released_ = false;
};

bool runs(std::future<void> done) { return done.wait_for(stuck) == std::future_status::ready; }

TEST(Runtime, short_tasks_and_timers_never_wait_behind_transfers_that_hold_their_workers) {
  shell::Runtime runtime({.task_workers = 1, .transfer_workers = 2, .transfers_per_group = 2});
  Gate hung;
  for (int i = 0; i < 50; ++i) runtime.spawn_transfer("hung.example", hung.held_task());
  ASSERT_TRUE(hung.wait_until_running(2));

  std::promise<void> ran;
  runtime.spawn([&ran] { ran.set_value(); });
  std::promise<void> timed;
  runtime.spawn_after(10ms, [&timed] { timed.set_value(); });
  EXPECT_TRUE(runs(ran.get_future()));
  EXPECT_TRUE(runs(timed.get_future()));
  hung.release();
  EXPECT_TRUE(hung.wait_until_finished(50));
}

TEST(Runtime, short_tasks_beyond_the_cap_wait_for_a_free_worker) {
  shell::Runtime runtime({.task_workers = 3, .transfer_workers = 1, .transfers_per_group = 1});
  Gate gate;
  for (int i = 0; i < 10; ++i) runtime.spawn(gate.held_task());
  ASSERT_TRUE(gate.wait_until_running(3));
  gate.release();
  ASSERT_TRUE(gate.wait_until_finished(10));
  EXPECT_EQ(gate.most_at_once(), 3u);
}

TEST(Runtime, transfers_of_one_group_never_keep_another_groups_transfer_waiting) {
  shell::Runtime runtime({.task_workers = 1, .transfer_workers = 4, .transfers_per_group = 2});
  Gate hung;
  for (int i = 0; i < 100; ++i) runtime.spawn_transfer("hung.example", hung.held_task());
  ASSERT_TRUE(hung.wait_until_running(2));

  std::promise<void> other;
  runtime.spawn_transfer("site.example", [&other] { other.set_value(); });
  EXPECT_TRUE(runs(other.get_future()));
  hung.release();
  // The waiting ones start as the running ones end, never more of the group at once.
  ASSERT_TRUE(hung.wait_until_finished(100));
  EXPECT_EQ(hung.most_at_once(), 2u);
}

TEST(Runtime, the_transfer_lane_never_runs_more_than_its_cap) {
  shell::Runtime runtime({.task_workers = 1, .transfer_workers = 3, .transfers_per_group = 2});
  Gate gate;
  for (int i = 0; i < 30; ++i)
    runtime.spawn_transfer("server-" + std::to_string(i), gate.held_task());
  ASSERT_TRUE(gate.wait_until_running(3));
  gate.release();
  ASSERT_TRUE(gate.wait_until_finished(30));
  EXPECT_EQ(gate.most_at_once(), 3u);
}

std::ptrdiff_t threads_of_this_process() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

bool wait_until_threads(std::ptrdiff_t count) {
  const auto deadline = std::chrono::steady_clock::now() + stuck;
  while (threads_of_this_process() != count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(Runtime, workers_started_for_a_burst_end_once_they_have_been_idle) {
  shell::Runtime runtime(
      {.task_workers = 4, .transfer_workers = 4, .transfers_per_group = 4, .idle_limit = 50ms});
  const auto idle = threads_of_this_process();
  for (int round = 0; round < 2; ++round) {
    Gate gate;
    for (int i = 0; i < 4; ++i) runtime.spawn(gate.held_task());
    for (int i = 0; i < 4; ++i) runtime.spawn_transfer("server", gate.held_task());
    ASSERT_TRUE(gate.wait_until_running(8));
    EXPECT_EQ(threads_of_this_process(), idle + 8);
    gate.release();
    ASSERT_TRUE(gate.wait_until_finished(8));
    // Back to where it was, and a new burst gets its workers again.
    EXPECT_TRUE(wait_until_threads(idle)) << threads_of_this_process() << " threads";
  }
}

}  // namespace
