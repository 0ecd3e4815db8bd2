/*
 * Labels secondary windows by bumping the guarded counter first, so labels start at "selo-1".
 */
#include "app/window/multi_window_state.h"

namespace app {

std::string MultiWindowState::next_window_label() {
  return window_counter_.with([](std::uint32_t& counter) {
    ++counter;  // Wraps at 2^32.
    return "selo-" + std::to_string(counter);
  });
}

}  // namespace app
