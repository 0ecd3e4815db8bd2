#include "app/setup/toggle_main_window.h"

#include "util/fatal.h"
#include "util/main_window_label.h"

namespace app {

namespace {

void must(const util::Status& status) {
  if (!status) util::fatal("Unexpected error", status.error());
}

}  // namespace

void toggle_main_window(shell::App& app, const std::string& activation_token) {
  auto window = app.window(util::main_window_label);
  if (!window) return;
  const auto visible = window->is_visible();
  if (visible && visible.value()) {
    must(window->hide());
    return;
  }
  must(window->show());
  must(window->set_focus_with_token(activation_token));
}

}  // namespace app
