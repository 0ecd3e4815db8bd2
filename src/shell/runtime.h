#pragma once
// The shared asynchronous runtime: worker threads for tasks, and timers that start a task later
// without holding a thread while they wait. It starts with a few workers and adds one whenever a
// task would otherwise wait behind busy ones (downloads hold a worker for as long as they run);
// the added ones end once they have been idle for a while, so a burst of calls leaves no threads
// behind.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class Runtime {
 public:
  using Task = std::function<void()>;

  explicit Runtime(unsigned workers = 2,
                   std::chrono::milliseconds idle_limit = std::chrono::seconds(5));
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void spawn(Task task);
  void spawn_after(std::chrono::milliseconds delay, Task task);

 private:
  void work();
  void keep_time();
  // Both under the lock.
  void add_worker_if_all_busy();
  void join_retired();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable timers_changed_;
  std::deque<Task> queue_;
  std::multimap<std::chrono::steady_clock::time_point, Task> timers_;
  const unsigned kept_workers_;
  const std::chrono::milliseconds idle_limit_;
  bool stopping_ = false;
  unsigned idle_ = 0;
  std::vector<std::thread> workers_;
  // Workers that ended after idling, to be joined.
  std::vector<std::thread::id> retired_;
  std::thread timer_thread_;
};

}  // namespace shell
