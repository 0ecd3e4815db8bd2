#pragma once
#include <string>

#include "app/config/selo_config.h"
#include "shell/app.h"

namespace lib {

// What set-up needs from start-up, captured when it is registered.
struct SetupCaptures {
  app::ShellConfig shell;
  app::SeloConfig selo;
  // The first window's activation shortcut; empty for none.
  std::string activation_shortcut;
  bool multi_window = false;
  bool tray = false;
  // Starts in the tray: the main window is built but not shown.
  bool start_hidden = false;
};

// Runs once when the event loop is ready: shared state, the application menu, the main window, the
// tray icon, the activation shortcut, then the main window's delayed show.
util::Status setup_app(shell::App& app, const SetupCaptures& captures);

}  // namespace lib
