#include "app/window/multi_window_state.h"

namespace app {

std::string MultiWindowState::next_window_label() {
  std::lock_guard lock(counter_mutex_);
  ++window_counter_;  // Wraps at 2^32.
  return "selo-" + std::to_string(window_counter_);
}

}  // namespace app
