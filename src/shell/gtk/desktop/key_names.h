#pragma once
// Accelerators in the terms of GDK and X11: one key symbol and a modifier mask.
#include <gdk/gdk.h>

#include "shell/accelerator.h"

namespace shell::gtk {

struct KeyCombination {
  guint keyval = 0;
  GdkModifierType modifiers{};
};

// Every key the accelerator parser accepts has a key symbol.
KeyCombination key_combination(const Accelerator& accelerator);

}  // namespace shell::gtk
