#pragma once
#include <string>
#include <vector>

namespace startup {

// The whole life of the process: loads the configuration, wires the services and handlers, builds
// the application and runs its event loop. Never returns. `command_line` is the arguments, the
// program's name first.
[[noreturn]] void run_app(const std::vector<std::string>& command_line);

}  // namespace startup
