#pragma once
// The light or dark variant GTK draws windows in. GTK 3 keeps that choice per screen, not per
// window, so a window's theme is the screen's.
#include <optional>

#include "shell/window.h"

namespace shell::gtk {

class SystemTheme {
 public:
  // Main thread: reads the variant the desktop asked for at start.
  SystemTheme();

  Theme system() const { return system_; }
  // Main thread. Nothing means: follow the system.
  void apply(std::optional<Theme> theme) const;

 private:
  Theme system_ = Theme::Light;
};

}  // namespace shell::gtk
