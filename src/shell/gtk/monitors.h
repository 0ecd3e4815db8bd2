#pragma once
// The monitors of the default display, in physical pixels.
#include <vector>

#include "shell/geometry.h"

namespace shell::gtk {

// Main thread.
std::vector<PhysicalRect> monitor_rects();

}  // namespace shell::gtk
