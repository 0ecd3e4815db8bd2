#pragma once
#include <string>

#include "shell/app.h"

namespace app {

// Hides the main window when it is visible; otherwise shows it and gives it the focus, with the
// desktop's activation token of what asked for it where there is one (else empty). A failure to
// ask counts as not visible; a failed window operation is fatal. Nothing without a main window.
void toggle_main_window(shell::App& app, const std::string& activation_token);

}  // namespace app
