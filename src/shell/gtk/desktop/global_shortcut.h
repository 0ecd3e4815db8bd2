#pragma once
// A key combination taken for the whole X11 desktop: a passive grab of the key on the root window,
// with every combination of the lock modifiers (Caps Lock, Num Lock) so that it works whatever
// their state.
#include <gdk/gdk.h>

#include <functional>
#include <memory>

#include "shell/global_shortcut.h"
#include "util/result.h"

namespace shell::gtk {

class GlobalShortcut {
 public:
  using Handler = std::function<void(const Accelerator& fired, KeyState state)>;

  // Main thread. Fails, holding nothing, when the X server refuses the grab (another client holds
  // the combination) or the display is not an X11 one.
  static util::Result<std::unique_ptr<GlobalShortcut>> grab(const Accelerator& accelerator,
                                                            Handler handler);
  // Whether the default display lets programs grab keys (X11 does; Wayland does not). Main thread.
  static bool display_takes_grabs();
  ~GlobalShortcut();
  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;

 private:
  GlobalShortcut(Accelerator accelerator, Handler handler, int keycode, unsigned modifiers);
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);

  Accelerator accelerator_;
  Handler handler_;
  int keycode_;
  unsigned modifiers_;
  // Between the press and the release: the keyboard's automatic repeat sends further presses.
  bool held_ = false;
};

}  // namespace shell::gtk
