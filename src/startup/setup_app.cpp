/*
 * Prepares the running application once, in a fixed order: registers shared state objects with the
 * app, loads site permissions on a runtime task, installs the application menu, creates the main
 * window, then sets up the tray and the activation shortcut. A menu that cannot be built or
 * installed is returned as an error, while a failed show of the main window or a failed tray
 * set-up ends the process.
 */
#include "startup/setup_app.h"

#include <chrono>

#include "app/attention/unread_count.h"
#include "app/autostart/autostart_entry.h"
#include "app/autostart/start_at_login.h"
#include "app/invoke/saved_downloads.h"
#include "app/menu/app_menu.h"
#include "app/setup/activation_shortcut.h"
#include "app/setup/tray.h"
#include "app/site_permissions.h"
#include "app/window/build_window.h"
#include "app/window/multi_window_state.h"
#include "util/fatal.h"

namespace startup {

util::Status setup_app(shell::App& app, const SetupPlan& plan) {
  const app::Config& config = *plan.config;
  const bool multi_window = config.selo().multi_window;
  app.manage(std::make_shared<app::MultiWindowState>(plan.config));
  app.manage(std::make_shared<app::SavedDownloads>());
  app.manage(std::make_shared<app::UnreadCount>());
  // Site permissions and the start-at-login entry are only registered when the app reports their
  // directory; without one they are skipped silently.
  if (auto dir = app.app_data_dir()) {
    auto permissions =
        std::make_shared<app::SitePermissions>(std::move(dir).value(), config.main_window().url);
    app.manage(permissions);
    // Read long before a page can ask, and never by the main thread.
    app.runtime().spawn([permissions] { permissions->load(); });
  }
  if (auto config_dir = app.config_dir()) {
    app.manage(std::make_shared<app::StartAtLogin>(
        app::StartAtLogin{app::autostart_entry_path(config_dir.value(), config.shell().identifier),
                          config.shell().product_name.value_or(config.shell().identifier),
                          config.shell().identifier}));
  }
  auto menu = app::build_app_menu(multi_window);
  if (!menu) return util::error(menu.error());
  if (auto installed = app.set_menu(std::move(menu).value(), app::handle_menu_event); !installed)
    return installed;
  app::show_start_at_login(app);
  auto main_window = app::create_main_window(app, plan.config);
  // When starting hidden, no show is scheduled, so the main window stays hidden until shown some
  // other way, such as from the tray.
  if (!plan.start_hidden) {
    // Built hidden and shown a moment later, once the first layout has happened; the moment counts
    // from the window's building, not from the tray's and the shortcut's set-up below.
    app.run_on_main_after(std::chrono::milliseconds(50), [main_window] {
      if (auto shown = main_window->show(); !shown) {
        util::fatal("Unexpected error", shown.error());
      }
    });
  }
  if (auto tray = app::setup_tray(app, plan.tray, config.selo().system_tray_path, multi_window,
                                  plan.start_hidden);
      !tray) {
    util::fatal("Unexpected error", tray.error());
  }
  app::register_activation_shortcut(app, config.main_window().activation_shortcut);
  return {};
}

}  // namespace startup
