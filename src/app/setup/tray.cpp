/*
 * Builds the tray icon from the configuration and routes its events. Menu items come from the
 * shared menu definitions, and a chosen item runs its menu action. A click toggles the main
 * window, and a tray that never takes the icon brings back a window that started hidden.
 */
#include "app/setup/tray.h"

#include <iostream>
#include <string_view>

#include "app/menu/app_menu.h"
#include "app/menu/menu_actions.h"
#include "app/setup/toggle_main_window.h"

namespace app {

util::Status setup_tray(shell::App& app, bool enabled, const std::string& image_path,
                        bool multi_window, bool started_in_tray) {
  if (!enabled) return {};
  shell::TrayIcon tray;
  // Items keep this order. If an id has no menu definition, setup returns that error and set_tray
  // is never called.
  for (std::string_view id : {"new_window", "hide_app", "show_app", "quit"}) {
    if (id == "new_window" && !multi_window) continue;
    auto item = menu_item(id);
    if (!item) return util::error(item.error());
    tray.items.push_back(std::move(item).value());
  }
  tray.image = image_path;
  tray.on_item = handle_tray_menu_event;
  tray.on_activate = handle_tray_icon_event;
  // The flag is captured by value because the handler runs long after setup returns.
  tray.on_unseen = [started_in_tray](shell::App& on) { handle_tray_unseen(on, started_in_tray); };
  return app.set_tray(std::move(tray));
}

void handle_tray_unseen(shell::App& app, bool started_in_tray) {
  std::cerr << "No tray on this desktop took the icon"
            << (started_in_tray ? "; the window is shown instead" : "") << std::endl;
  if (started_in_tray) bring_main_window_back(app);
}

void handle_tray_menu_event(shell::App& app, const std::string& id) {
  const MenuAction* action = find_menu_action(id);
  // Actions scoped to the app menu only are ignored here even when their id matches.
  if (action != nullptr && action->scope != MenuScope::AppMenu) carry_out(app, *action);
}

void handle_tray_icon_event(shell::App& app, const std::string& activation_token) {
  toggle_main_window(app, activation_token);
}

}  // namespace app
