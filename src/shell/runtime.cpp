/*
 * Runs tasks on worker threads in two capped lanes and starts delayed tasks from a single timer
 * thread. One mutex guards all queues and counters, and three condition variables wake the task
 * workers, the transfer workers and the timer thread. Workers are created lazily when queued work
 * outnumbers idle workers. A worker that idles past idle_limit records its id and returns, and a
 * later spawn joins it. On destruction, queued tasks, transfers and timers that have not started
 * are dropped without running.
 */
#include "shell/runtime.h"

#include <algorithm>

namespace shell {

Runtime::Runtime(RuntimeLimits limits) : limits_(limits) {
  timer_thread_ = std::thread([this] { keep_time(); });
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock, so a worker between checking its predicate and waiting
    // cannot miss the wake-up.
    stopping_ = true;
  }
  tasks_ready_.notify_all();
  transfers_ready_.notify_all();
  timers_changed_.notify_all();
  for (auto& worker : task_workers_) worker.join();
  for (auto& worker : transfer_workers_) worker.join();
  timer_thread_.join();
}

void Runtime::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    enqueue_task(std::move(task));
  }
  tasks_ready_.notify_one();
}

void Runtime::spawn_after(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    // Equal due times keep their order, because the multimap inserts at the end of the equal
    // range. The notify lets the timer thread recompute its earliest deadline.
    timers_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  timers_changed_.notify_one();
}

void Runtime::spawn_transfer(std::string group, Task task) {
  {
    std::lock_guard lock(mutex_);
    transfers_.push_back({std::move(group), std::move(task)});
    join_retired();
    // Workers are added only for transfers that may start now; one that waits for its group is
    // picked up by the worker that ends one of that group's running transfers.
    if (startable_transfers() > idle_transfer_workers_ &&
        transfer_workers_.size() < limits_.transfer_workers) {
      transfer_workers_.emplace_back([this] { work_transfers(); });
    }
  }
  transfers_ready_.notify_all();
}

// Called with the lock held.
void Runtime::enqueue_task(Task task) {
  tasks_.push_back(std::move(task));
  join_retired();
  // With 2 idle workers and 3 queued tasks, a worker is added unless task_workers are already
  // running.
  if (idle_task_workers_ < tasks_.size() && task_workers_.size() < limits_.task_workers) {
    task_workers_.emplace_back([this] { work_tasks(); });
  }
}

void Runtime::work_tasks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_task_workers_;
    const bool woken = tasks_ready_.wait_for(lock, limits_.idle_limit,
                                             [this] { return stopping_ || !tasks_.empty(); });
    --idle_task_workers_;
    if (stopping_) return;
    // A thread cannot join itself, so it leaves its id in retired_ for join_retired to handle.
    if (!woken) {
      retired_.push_back(std::this_thread::get_id());
      return;
    }
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    // The lock is released while the task runs, so the task may call spawn itself and other
    // workers keep taking tasks.
    lock.unlock();
    task();
    lock.lock();
  }
}

std::deque<Runtime::Transfer>::iterator Runtime::next_transfer() {
  for (auto transfer = transfers_.begin(); transfer != transfers_.end(); ++transfer) {
    const auto running = running_per_group_.find(transfer->group);
    if (running == running_per_group_.end() || running->second < limits_.transfers_per_group) {
      return transfer;
    }
  }
  return transfers_.end();
}

std::size_t Runtime::startable_transfers() const {
  // The counts are a copy, so a hypothetical count is possible: with 6 per group, A running 5,
  // three A transfers and one B transfer waiting, the result is 2.
  std::map<std::string, unsigned> running = running_per_group_;
  std::size_t startable = 0;
  for (const Transfer& transfer : transfers_) {
    if (running[transfer.group] < limits_.transfers_per_group) {
      ++running[transfer.group];
      ++startable;
    }
  }
  return startable;
}

void Runtime::work_transfers() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_transfer_workers_;
    auto next = transfers_.end();
    // The predicate stores the chosen iterator. transfers_ changes only under the lock, and the
    // predicate is re-evaluated after each wake-up, so `next` is valid when the wait returns.
    const bool woken = transfers_ready_.wait_for(lock, limits_.idle_limit, [&] {
      if (stopping_) return true;
      next = next_transfer();
      return next != transfers_.end();
    });
    --idle_transfer_workers_;
    if (stopping_) return;
    // A transfer waiting for its group is taken up by the worker that ends one of that group's.
    if (!woken) {
      retired_.push_back(std::this_thread::get_id());
      return;
    }
    Transfer transfer = std::move(*next);
    transfers_.erase(next);
    // The count rises before unlocking, so other workers already see the group as fuller.
    ++running_per_group_[transfer.group];
    lock.unlock();
    transfer.task();
    // Clearing the task here destroys what it captured while the lock is not held; a destructor
    // that called spawn would otherwise block on the mutex this thread holds.
    transfer.task = nullptr;
    lock.lock();
    // A group's entry is erased when its count reaches zero, so the map does not keep every server
    // ever used.
    if (--running_per_group_[transfer.group] == 0) running_per_group_.erase(transfer.group);
    // A transfer of this group that waited may start now, on this worker or an idle one.
    transfers_ready_.notify_all();
  }
}

void Runtime::join_retired() {
  // These threads gave up the lock and are only returning, so join waits briefly and cannot
  // deadlock with the caller holding the lock.
  for (const std::thread::id id : retired_) {
    for (auto* lane : {&task_workers_, &transfer_workers_}) {
      const auto found = std::find_if(lane->begin(), lane->end(), [id](const std::thread& worker) {
        return worker.get_id() == id;
      });
      if (found == lane->end()) continue;
      // It has given up the lock for good and is only returning.
      found->join();
      lane->erase(found);
    }
  }
  retired_.clear();
}

void Runtime::keep_time() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (timers_.empty()) {
      // With no timers, it waits with no deadline; spawn_after and the destructor are what wake
      // it.
      timers_changed_.wait(lock);
      continue;
    }
    const auto due = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      // A new, earlier timer or the destructor can end the wait early; the loop then rechecks the
      // front of timers_.
      timers_changed_.wait_until(lock, due);
      continue;
    }
    // A due timer's task joins the short-task lane instead of running here, so a slow task never
    // delays the timers behind it.
    enqueue_task(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
    tasks_ready_.notify_one();
  }
}

}  // namespace shell
