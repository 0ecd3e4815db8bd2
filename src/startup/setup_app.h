#pragma once
#include <memory>

#include "app/config/config.h"
#include "shell/app.h"

namespace startup {

// What set-up is to do, decided at start-up: the configuration, and whether the tray icon is on
// and the main window waits in it.
struct SetupPlan {
  std::shared_ptr<const app::Config> config;
  bool tray = false;
  // Starts in the tray: the main window is built but not shown.
  bool start_hidden = false;
};

// Runs once when the event loop is ready: shared state, the application menu, the main window, the
// tray icon, the activation shortcut, then the main window's delayed show.
util::Status setup_app(shell::App& app, const SetupPlan& plan);

}  // namespace startup
