/*
 * Forwards toast requests from any thread to the page in the main window. Each public function
 * names one method of the page's toast object and passes its strings as named arguments, not as
 * part of the script text, so quotes or markup in a file name cannot change the call. All four go
 * through call_in_main_window, which looks up the main window again on every call.
 */
#include "app/page_toasts.h"

#include <string>
#include <utility>
#include <vector>

#include "util/main_window_label.h"

namespace app {

namespace {

// A page that is gone or not ready simply shows no toast; the work behind it goes on regardless.
void call_in_main_window(shell::App& app, std::string body,
                         std::vector<shell::PageArgument> arguments) {
  if (const auto window = app.window(util::main_window_label))
    (void)window->call_page_function(std::move(body), std::move(arguments));
}

// The name must match the identifier in the script body, as "message" in "show(message)"; the
// value is copied into an owned string.
shell::PageArgument text(std::string name, std::string_view value) {
  return {std::move(name), std::string(value)};
}

}  // namespace

void show_toast(shell::App& app, std::string_view message) {
  call_in_main_window(app, "window.__selo.toasts.show(message)", {text("message", message)});
}

void show_progress_toast(shell::App& app, std::string_view key, std::string_view message) {
  call_in_main_window(app, "window.__selo.toasts.showProgress(key, message)",
                      {text("key", key), text("message", message)});
}

void end_progress_toast(shell::App& app, std::string_view key) {
  call_in_main_window(app, "window.__selo.toasts.endProgress(key)", {text("key", key)});
}

void offer_show_in_folder(shell::App& app, std::string_view label, std::string_view token) {
  call_in_main_window(app, "window.__selo.toasts.offerShowInFolder(label, token)",
                      {text("label", label), text("token", token)});
}

}  // namespace app
