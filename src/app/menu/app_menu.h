#pragma once
// The application menu: its layout and the handler of its items.
#include <string>

#include "app/menu/menu_actions.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "util/result.h"

namespace app {

// Seven submenus: "Selo", "File", "Edit", "View", "Navigation", "Window", "Help". "New Window"
// (and the separator after it) only with several windows allowed.
util::Result<shell::Menu> build_app_menu(bool multi_window);

// The item of the table with this id, its accelerator parsed.
util::Result<shell::MenuItem> menu_item(std::string_view id);

// Carries out the item's action; page actions act on the main window "selo", whichever window has
// the focus, and do nothing without it. Ids that are not the application menu's do nothing.
void handle_menu_event(shell::App& app, const std::string& id);

// Carries out one action of the table, for whichever menu it was chosen in.
void carry_out(shell::App& app, const MenuAction& action);

}  // namespace app
