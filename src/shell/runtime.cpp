#include "shell/runtime.h"

#include <algorithm>

namespace shell {

Runtime::Runtime(unsigned workers, std::chrono::milliseconds idle_limit)
    : kept_workers_(workers), idle_limit_(idle_limit) {
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  timer_thread_ = std::thread([this] { keep_time(); });
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  timers_changed_.notify_all();
  for (auto& worker : workers_) worker.join();
  timer_thread_.join();
}

void Runtime::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    add_worker_if_all_busy();
  }
  work_ready_.notify_one();
}

void Runtime::spawn_after(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  timers_changed_.notify_one();
}

void Runtime::add_worker_if_all_busy() {
  if (idle_ >= queue_.size()) return;
  join_retired();
  workers_.emplace_back([this] { work(); });
}

void Runtime::join_retired() {
  for (const std::thread::id id : retired_) {
    const auto found =
        std::find_if(workers_.begin(), workers_.end(),
                     [id](const std::thread& worker) { return worker.get_id() == id; });
    // It has given up the lock for good and is only returning.
    found->join();
    workers_.erase(found);
  }
  retired_.clear();
}

void Runtime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken =
        work_ready_.wait_for(lock, idle_limit_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    if (!woken) {
      if (workers_.size() - retired_.size() > kept_workers_) {
        retired_.push_back(std::this_thread::get_id());
        return;
      }
      continue;
    }
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

void Runtime::keep_time() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (timers_.empty()) {
      timers_changed_.wait(lock);
      continue;
    }
    const auto due = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      timers_changed_.wait_until(lock, due);
      continue;
    }
    queue_.push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
    add_worker_if_all_busy();
    work_ready_.notify_one();
  }
}

}  // namespace shell
