#pragma once
// Hand-over of work to the main thread, where every GTK and WebKit call happens.
#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

namespace shell::gtk {

// Marks the calling thread as the main thread; called once before the loop runs.
void mark_main_thread();
bool on_main_thread();

// Queues the work into the main loop (an idle source that owns the closure).
void post_to_main(std::function<void()> work);
// The same once `delay` has passed (a timeout source of the main loop); from any thread.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work);

// Runs the work on the main thread and waits for its result; at once when already there.
template <class F>
auto call_on_main(F&& work) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return work();
  std::packaged_task<R()> task(std::forward<F>(work));
  auto result = task.get_future();
  post_to_main([&task] { task(); });
  return result.get();
}

}  // namespace shell::gtk
