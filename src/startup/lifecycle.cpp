#include "startup/lifecycle.h"

#include <chrono>

#include "app/autostart/autostart_entry.h"
#include "app/window/build_window.h"
#include "util/fatal.h"
#include "util/main_window_label.h"

namespace startup {

namespace {

// Leaves fullscreen first and gives the transition time to end before hiding. The time counts from
// the window manager's word that the window is out of fullscreen (or its silence for a few
// seconds): a window hidden while the change is still on its way stays fullscreen.
void close_task(shell::App& app, std::shared_ptr<shell::Window> window) {
  const auto fullscreen = window->is_fullscreen();
  if (fullscreen && fullscreen.value()) {
    if (auto left = window->set_fullscreen(false); !left)
      util::fatal("Failed to leave fullscreen", left.error());
    window->when_fullscreen_is(false, [&app, window](const util::Status&) {
      app.runtime().spawn_after(std::chrono::milliseconds(900), [window] {
        if (auto hidden = window->hide(); !hidden)
          util::fatal("Failed to hide window", hidden.error());
      });
    });
    return;
  }
  if (auto hidden = window->hide(); !hidden) util::fatal("Failed to hide window", hidden.error());
}

}  // namespace

void handle_close_requested(shell::App& app, shell::WindowEvent& event, bool hide_on_close) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  if (!hide_on_close || event.window->label() != util::main_window_label) return;
  app.runtime().spawn([&app, window = event.window] { close_task(app, window); });
  event.prevent_close = true;
}

void handle_run_event(shell::App& app, const shell::RunEvent& event) {
  if (event.kind != shell::RunEventKind::Reopen || event.has_visible_windows) return;
  if (auto window = app.window(util::main_window_label)) {
    (void)window->show();
    (void)window->set_focus();
  }
}

void handle_second_instance(shell::App& app, const std::vector<std::string>& args,
                            const std::string&, const std::string& activation_token,
                            bool multi_window) {
  // The session starting the autostart entry again while the program runs: it is running already.
  if (app::is_autostart_launch(args)) return;
  if (multi_window) {
    app::open_new_window(app);
    return;
  }
  if (auto window = app.window(util::main_window_label)) {
    (void)window->unminimize();
    (void)window->show();
    (void)window->set_focus_with_token(activation_token);
  }
}

}  // namespace startup
