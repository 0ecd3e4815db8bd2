// The page commands that are not downloads: notifications, the main window's theme, and clearing
// the site data with a restart.
#include <iostream>

#include "app/invoke/commands.h"
#include "app/site_permissions.h"
#include "util/main_window_label.h"

namespace app {

util::Status send_notification(shell::App& app, const NotificationParams& params) {
  if (auto shown = app.notify({params.title, params.body, params.icon}); !shown) {
    return util::error("Failed to show notification: " + shown.error());
  }
  return {};
}

void update_theme_mode(shell::App& app, const std::string& mode) {
  if (auto window = app.window(util::main_window_label)) {
    (void)window->set_theme(mode == "dark" ? shell::Theme::Dark : shell::Theme::Light);
  }
}

void clear_cache_and_restart(shell::App& app, std::function<void(util::Status)> on_failure) {
  auto window = app.window(util::main_window_label);
  if (!window) return on_failure(util::error("Main window not found"));
  forget_site_permissions(app);
  window->clear_browsing_data([&app, on_failure = std::move(on_failure)](util::Status cleared) {
    if (cleared) app.restart();
    const std::string text = "Failed to clear browsing data: " + cleared.error();
    std::cerr << text << std::endl;
    on_failure(util::error(text));
  });
}

}  // namespace app
