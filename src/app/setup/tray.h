#pragma once
// The tray icon: its menu, and a click on it that hides or brings back the main window.
#include <string>

#include "shell/app.h"
#include "util/result.h"

namespace app {

// Without the tray enabled, nothing is shown. The menu holds "New Window" (only with several
// windows allowed), "Hide", "Show" and "Quit". When no tray takes the icon, that is said once on
// standard error, and a main window that started in the tray is brought back: without an icon
// nothing would show it.
util::Status setup_tray(shell::App& app, bool enabled, const std::string& image_path,
                        bool multi_window, bool started_in_tray);

// No tray took the icon.
void handle_tray_unseen(shell::App& app, bool started_in_tray);

// Ids that are not the tray menu's do nothing.
void handle_tray_menu_event(shell::App& app, const std::string& id);

// A primary click on the icon: hides the main window when it is visible, else shows and focuses it
// (with the host's activation token for the click, when it gave one).
void handle_tray_icon_event(shell::App& app, const std::string& activation_token);

}  // namespace app
