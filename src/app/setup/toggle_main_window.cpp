#include "app/setup/toggle_main_window.h"

#include "util/fatal.h"
#include "util/main_window_label.h"

namespace app {

namespace {

void must(const util::Status& status) {
  if (!status) util::fatal("Unexpected error", status.error());
}

bool yes(const util::Result<bool>& answer) { return answer && answer.value(); }

}  // namespace

void bring_main_window_back(shell::App& app, const std::string& activation_token) {
  auto window = app.window(util::main_window_label);
  if (!window) return;
  // A plain show leaves a minimized window minimized: it is already shown as far as the toolkit
  // knows.
  must(window->show());
  must(window->unminimize());
  must(window->set_focus_with_token(activation_token));
}

void toggle_main_window(shell::App& app, const std::string& activation_token) {
  auto window = app.window(util::main_window_label);
  if (!window) return;
  if (yes(window->is_visible()) && !yes(window->is_minimized())) {
    must(window->hide());
    return;
  }
  bring_main_window_back(app, activation_token);
}

}  // namespace app
