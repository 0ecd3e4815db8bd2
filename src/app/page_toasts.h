#pragma once
// Short messages shown inside the main window's page by its toast script (toast_fullscreen.js), as
// text, never as markup: they may hold a file name, a path or an error's text.
// Toasts always appear in the main window, whichever window asked for the work behind them; without
// a main window, or when its page refuses the call, nothing is shown. Any thread.
#include <string_view>

#include "shell/app.h"

namespace app {

void show_toast(shell::App& app, std::string_view message);

// A toast that stays and is updated in place, one per key, until it is ended.
void show_progress_toast(shell::App& app, std::string_view key, std::string_view message);
void end_progress_toast(shell::App& app, std::string_view key);

// Puts a button with the label on the toast shown last (it then stays a little longer); the button
// asks the program to show the saved download of that token in its folder.
void offer_show_in_folder(shell::App& app, std::string_view label, std::string_view token);

}  // namespace app
