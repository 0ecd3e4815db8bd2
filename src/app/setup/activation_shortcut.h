#pragma once
// The activation shortcut: a key combination that hides the main window when it is visible and
// brings it back when it is not, from anywhere on the desktop.
#include <chrono>
#include <string>

#include "shell/app.h"
#include "util/guarded.h"

namespace app {

// Accepts an event only when at least 300 ms have passed since the last accepted one (or since
// it was made). Any thread.
class ShortcutDebounce {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto interval = std::chrono::milliseconds(300);

  explicit ShortcutDebounce(Clock::time_point start) : last_(start) {}
  bool accept(Clock::time_point now);

 private:
  util::Guarded<Clock::time_point> last_;
};

// Nothing for an empty text. A text that does not parse is fatal (a configuration error). Every
// failure of the desktop to give the combination (another program holds it, no X11 display as on
// Wayland, no key of the keyboard map makes it) is reported on standard error as "Failed to set
// global shortcut: " and the reason, and the application runs without it: the window is still
// reached through the tray, a second launch and the desktop's own means.
void register_activation_shortcut(shell::App& app, const std::string& text);

// Toggles the main window on the press of the registered combination, once per press: the release
// and presses within the debounce interval do nothing.
void handle_activation_shortcut(shell::App& app, const shell::Accelerator& registered,
                                const shell::Accelerator& fired, shell::KeyState state,
                                ShortcutDebounce& debounce);

}  // namespace app
