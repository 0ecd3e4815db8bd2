#pragma once

namespace lib {

// The whole life of the process: loads the configuration, wires the services and handlers, builds
// the application and runs its event loop. Never returns.
[[noreturn]] void run_app();

}  // namespace lib
