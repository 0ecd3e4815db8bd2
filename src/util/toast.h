#pragma once
// Short messages shown inside the main window's page by its toast script.
#include <string_view>

#include "shell/app.h"

namespace util {

// Toasts always appear in the main window, whichever window asked for the work behind them.
// Queues seloToast("message"); into the main window's page, the message as a string literal that
// nothing in it can end early. Does nothing when the main window is missing or refuses the script.
void show_toast(shell::App& app, std::string_view message);

// A toast that stays and is updated in place, one per key, until it is ended:
// seloToastProgress("key", "message"); and seloToastProgress("key", null);
void show_progress_toast(shell::App& app, std::string_view key, std::string_view message);
void end_progress_toast(shell::App& app, std::string_view key);
// Puts a button with the label on the toast shown last (it then stays a little longer); the button
// asks the program to show the saved download of that token in its folder:
// seloToastAction("label", "token");
void offer_show_in_folder(shell::App& app, std::string_view label, std::string_view token);

}  // namespace util
