#pragma once
#include <string>

#include "shell/app.h"

namespace app {

// Brings the main window back to the screen and to the front, whatever state it was left in:
// hidden, minimized, behind other windows or on another workspace, with the desktop's activation
// token of what asked for it where there is one (else empty). Maximized and fullscreen stay as
// they were. A failed window operation is fatal. Nothing without a main window.
void bring_main_window_back(shell::App& app, const std::string& activation_token = {});

// Hides the main window when it is on screen (shown and not minimized); otherwise brings it back.
// A failure to ask counts as not on screen.
void toggle_main_window(shell::App& app, const std::string& activation_token);

}  // namespace app
