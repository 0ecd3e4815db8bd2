#pragma once
#include <string_view>

namespace util {

// Ends the process at once: writes the message, then ": " and the error when there is one, to
// standard error and aborts. Nothing is unwound or saved; callable from any thread.
[[noreturn]] void fatal(std::string_view message, std::string_view error = {});

}  // namespace util
