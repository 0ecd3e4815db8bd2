#pragma once
#include "shell/app.h"

namespace app {

// Brings the main window back to the screen and to the front, whatever state it was left in:
// hidden, minimized, behind other windows or on another workspace. Maximized and fullscreen stay
// as they were. A failed window operation is fatal. Nothing without a main window.
void bring_main_window_back(shell::App& app);

// Hides the main window when it is on screen (shown and not minimized); otherwise brings it back.
// A failure to ask counts as not on screen.
void toggle_main_window(shell::App& app);

}  // namespace app
