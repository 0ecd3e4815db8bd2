#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "util/result.h"

namespace util {

// Runs the work on a new named thread with the given stack size and waits for it to finish.
Status run_on_thread_with_stack(const std::string& name, std::size_t stack_size,
                                std::function<void()> work);

}  // namespace util
