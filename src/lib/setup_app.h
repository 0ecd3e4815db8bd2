#pragma once
#include <string>

#include "app/config/selo_config.h"
#include "shell/app.h"

namespace lib {

// What set-up needs from start-up, captured when it is registered.
struct SetupCaptures {
  app::ShellConfig shell;
  app::SeloConfig selo;
  // Starts in the tray: the main window is built but not shown.
  bool start_hidden = false;
};

// Runs once when the event loop is ready: shared state, the main window, its delayed show.
util::Status setup_app(shell::App& app, const SetupCaptures& captures);

}  // namespace lib
