#pragma once
// Short messages shown inside the main window's page by its toast script.
#include <string_view>

#include "shell/app.h"

namespace util {

// Toasts always appear in the main window, whichever window asked for the work behind them.
// Queues seloToast("message"); into the main window's page, the message as a string literal that
// nothing in it can end early. Does nothing when the main window is missing or refuses the script.
void show_toast(shell::App& app, std::string_view message);

}  // namespace util
