/*
 * Registers the configured global key combination and turns its events into main-window toggles.
 * The callback captures the parsed accelerator and a shared debounce. It passes each event to
 * handle_activation_shortcut, which drops releases, events too soon after the last accepted one
 * and other combinations before toggle_main_window runs.
 */
#include "app/setup/activation_shortcut.h"

#include <iostream>
#include <memory>

#include "app/setup/toggle_main_window.h"
#include "util/fatal.h"

namespace app {

bool ShortcutDebounce::accept(Clock::time_point now) {
  return last_.with([now](Clock::time_point& last) {
    // A rejected event leaves the last time unchanged. With start at 0 ms, a press at 100 ms is
    // refused (100 < 300), and one at 350 ms is accepted and becomes the new last time.
    if (now - last < interval) return false;
    last = now;
    return true;
  });
}

void register_activation_shortcut(shell::App& app, const std::string& text) {
  if (text.empty()) return;
  auto parsed = shell::parse_accelerator(text);
  if (!parsed) util::fatal("Unexpected error", parsed.error());
  // Starting at now means a press within 300 ms of registration is ignored. The debounce is shared
  // because the callback outlives this function.
  auto debounce = std::make_shared<ShortcutDebounce>(ShortcutDebounce::Clock::now());
  const auto report = [](const std::string& error) {
    std::cerr << "Failed to set global shortcut: " << error << std::endl;
  };
  auto grabbed = app.register_global_shortcut(
      parsed.value(),
      [registered = parsed.value(), debounce](shell::App& on, const shell::Accelerator& fired,
                                              shell::KeyState state) {
        handle_activation_shortcut(on, registered, fired, state, *debounce);
      },
      report);
  // The same report handles a refusal now and errors the shell passes to the callback later.
  if (!grabbed) report(grabbed.error());
}

void handle_activation_shortcut(shell::App& app, const shell::Accelerator& registered,
                                const shell::Accelerator& fired, shell::KeyState state,
                                ShortcutDebounce& debounce) {
  // The release belongs to the press that already acted: one keystroke, one toggle.
  if (state != shell::KeyState::Pressed) return;
  // The debounce runs before the combination is compared, so an accepted event of another
  // combination also starts a new interval.
  if (!debounce.accept(ShortcutDebounce::Clock::now())) return;
  if (fired != registered) return;
  toggle_main_window(app, {});
}

}  // namespace app
