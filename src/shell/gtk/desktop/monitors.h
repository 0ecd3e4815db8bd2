#pragma once
// The monitors of the default display, in physical pixels.
#include <vector>

#include "shell/geometry.h"
#include "shell/window_state.h"

namespace shell::gtk {

// Main thread.
std::vector<PhysicalRect> monitor_rects();

// The parts of a window's state the program can learn and set on the default display: on X11 all
// of them; elsewhere (Wayland) not the position, which only the compositor knows.
StateKinds window_system_state_kinds();

}  // namespace shell::gtk
