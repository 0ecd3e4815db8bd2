#pragma once
// The shared asynchronous runtime: worker threads for tasks, and timers that start a task later
// without holding a thread while they wait.
//
// Tasks run in two lanes with bounded worker threads, so that no page can make the program start
// threads without end:
// - short tasks (commands, timers, the close task) get workers up to a cap and queue beyond it;
// - transfers (downloads, which may hang on a server for long) have a lane of their own, with a cap
//   for the whole lane and a smaller one per group (one server), so that hundreds of transfers
//   hanging on one server neither delay short tasks nor keep a transfer to another server waiting.
// Workers start when they are needed and end after idling for a while, so a burst of calls leaves
// no threads behind.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell {

struct RuntimeLimits {
  unsigned task_workers = 16;
  unsigned transfer_workers = 16;
  // How many transfers of one group run at once; the group's others wait.
  unsigned transfers_per_group = 6;
  // How long a worker waits for work before it ends.
  std::chrono::milliseconds idle_limit = std::chrono::seconds(5);
};

class Runtime {
 public:
  using Task = std::function<void()>;

  explicit Runtime(RuntimeLimits limits = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // A short task; it waits only when every task worker is busy.
  void spawn(Task task);
  void spawn_after(std::chrono::milliseconds delay, Task task);
  // A task that may hold its worker for long, such as a download from `group` (a server). Transfers
  // start in the order given, skipping those whose group has all its workers.
  void spawn_transfer(std::string group, Task task);

 private:
  struct Transfer {
    std::string group;
    Task task;
  };

  void enqueue_task(Task task);
  void work_tasks();
  void work_transfers();
  // The first waiting transfer whose group may start one more; end() when none may.
  std::deque<Transfer>::iterator next_transfer();
  // How many waiting transfers could start at once, given the caps of their groups.
  std::size_t startable_transfers() const;
  void keep_time();
  // Under the lock: joins the workers that ended after idling.
  void join_retired();

  const RuntimeLimits limits_;
  std::mutex mutex_;
  std::condition_variable tasks_ready_;
  std::condition_variable transfers_ready_;
  std::condition_variable timers_changed_;
  bool stopping_ = false;

  std::deque<Task> tasks_;
  unsigned idle_task_workers_ = 0;
  std::vector<std::thread> task_workers_;

  std::deque<Transfer> transfers_;
  std::map<std::string, unsigned> running_per_group_;
  unsigned idle_transfer_workers_ = 0;
  std::vector<std::thread> transfer_workers_;

  // Workers of either lane that ended after idling and are still to be joined.
  std::vector<std::thread::id> retired_;

  std::multimap<std::chrono::steady_clock::time_point, Task> timers_;
  std::thread timer_thread_;
};

}  // namespace shell
