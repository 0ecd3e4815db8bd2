#pragma once
// What a window needs from the application that keeps it, and nothing more: the events it reports,
// the theme it is drawn in, and word of its first appearance, its calls for attention and its end.
#include "shell/app.h"
#include "shell/events.h"

namespace shell::gtk {

class SystemTheme;

class WindowHost {
 public:
  // The application as the program's handlers know it.
  virtual App& app() = 0;
  virtual void emit_window_event(WindowEvent& event) = 0;
  // The window is gone: the transfers of its pages end, `destroyed` goes out, and the application
  // lets go of the window (and ends with its last one).
  virtual void window_destroyed(WindowEvent& destroyed) = 0;
  virtual const SystemTheme& theme() const = 0;
  // A window is on screen for the first time.
  virtual void window_on_screen() = 0;
  // A window asks for the user's attention, or no longer does.
  virtual void set_urgent(bool urgent) = 0;

 protected:
  ~WindowHost() = default;
};

}  // namespace shell::gtk
