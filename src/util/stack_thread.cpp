/*
 * Runs the caller's work on a fresh named pthread with a chosen stack size and blocks until it
 * ends, so it behaves like a direct call on a different stack.
 */
#include "util/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace util {

namespace {

struct Job {
  std::string name;
  std::function<void()> work;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  // Thread names are limited to 15 bytes.
  pthread_setname_np(pthread_self(), job->name.substr(0, 15).c_str());
  job->work();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(const std::string& name, std::size_t stack_size,
                                std::function<void()> work) {
  // The job lives on this stack frame, so the thread must be joined before returning.
  Job job{name, std::move(work)};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failure = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (failure == 0) failure = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  // The pthread functions return the error number instead of setting errno, hence
  // strerror(failure).
  if (failure != 0) return error(std::strerror(failure));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace util
