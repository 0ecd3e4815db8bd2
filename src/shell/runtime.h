#pragma once
// The shared asynchronous runtime: worker threads for tasks, and timers that start a task later
// without holding a thread while they wait. It starts with a few workers and adds one whenever a
// task would otherwise wait behind busy ones (downloads hold a worker for as long as they run).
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

  explicit Runtime(unsigned workers = 2);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void spawn(Task task);
  void spawn_after(std::chrono::milliseconds delay, Task task);

 private:
  void work();
  void keep_time();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable timers_changed_;
  std::deque<Task> queue_;
  std::multimap<std::chrono::steady_clock::time_point, Task> timers_;
  bool stopping_ = false;
  unsigned idle_ = 0;
  std::vector<std::thread> workers_;
  std::thread timer_thread_;
};

}  // namespace shell
