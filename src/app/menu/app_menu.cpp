/*
 * Builds the application menu from the action table of menu_actions and sends its events back to
 * the same table. build_app_menu lays out each submenu as a list of entries, where a string names
 * a table action that menu_item turns into an item, and one failed lookup or accelerator parse
 * fails the whole menu. handle_menu_event finds the action of an event id and hands it to
 * carry_out, which runs page and window effects on the main window.
 */
#include "app/menu/app_menu.h"

#include <initializer_list>
#include <string_view>
#include <variant>

#include "app/autostart/start_at_login.h"
#include "app/menu/menu_actions.h"
#include "app/setup/toggle_main_window.h"
#include "app/site_permissions.h"
#include "app/window/build_window.h"
#include "util/fatal.h"
#include "util/main_window_label.h"

namespace app {

namespace {

using shell::MenuItem;
using shell::StandardItem;

struct Separator {};
// One entry of the layout: an action of the table by id, a standard item, or a separator.
using Entry = std::variant<std::string_view, StandardItem, Separator>;

}  // namespace

// An unknown id or an accelerator that shell::parse_accelerator rejects is an error; "reload"
// gives an item with "CmdOrCtrl+R" parsed, "forget_site_permissions" one without accelerator.
util::Result<MenuItem> menu_item(std::string_view id) {
  const MenuAction* action = find_menu_action(id);
  if (action == nullptr) return util::error("no menu action " + std::string(id));
  std::optional<shell::Accelerator> accelerator;
  if (!action->accelerator.empty()) {
    auto parsed = shell::parse_accelerator(action->accelerator);
    if (!parsed) return util::error(parsed.error());
    accelerator = std::move(parsed).value();
  }
  auto item = MenuItem::own(std::string(action->id), std::string(action->text),
                            std::move(accelerator), action->enabled, action->checkable);
  // Whether the desktop's published menu may choose the item: "copy_url", being CopyMainWindowUrl,
  // is not published, "reload" is.
  item.published = desktop_may_choose(action->effect);
  return item;
}

namespace {

// Entries become items in order; the first id that fails stops the build with its error.
util::Result<shell::Submenu> submenu(std::string title, std::initializer_list<Entry> entries) {
  shell::Submenu built{std::move(title), {}};
  for (const Entry& entry : entries) {
    // A string entry is an id of the action table.
    if (const auto* id = std::get_if<std::string_view>(&entry)) {
      auto item = menu_item(*id);
      if (!item) return util::error(item.error());
      built.items.push_back(std::move(item).value());
    } else if (const auto* standard = std::get_if<StandardItem>(&entry)) {
      built.items.push_back(MenuItem::standard(*standard));
    } else {
      built.items.push_back(MenuItem::separator());
    }
  }
  return built;
}

// The page's action runs in the page's own world, where the page scripts keep their table of
// actions.
void run_page_action(shell::Window& window, std::string_view id) {
  (void)window.call_page_function("if (window.__selo) window.__selo.actions.run(id);",
                                  {{"id", std::string(id)}});
}

}  // namespace

// Every submenu is built first and the results checked afterwards, in layout order.
util::Result<shell::Menu> build_app_menu(bool multi_window) {
  using enum StandardItem;
  const Separator separator;
  std::vector<util::Result<shell::Submenu>> parts;
  // The platform's own about item, with the wrapper's name and nothing of the application's.
  auto selo =
      submenu("Selo", {About, separator, "start_at_login", separator, "hide_app", separator, Quit});
  // The first entry is About; only a submenu that built is renamed.
  if (selo) selo.value().items.front().text = "Selo";
  parts.push_back(std::move(selo));
  // With several windows allowed, "new_window" and its separator lead the File submenu.
  parts.push_back(
      multi_window ? submenu("File", {"new_window", separator, CloseWindow, separator, "print",
                                      separator, "clear_cache_restart", "forget_site_permissions"})
                   : submenu("File", {CloseWindow, separator, "print", separator,
                                      "clear_cache_restart", "forget_site_permissions"}));
  parts.push_back(submenu("Edit", {Undo, Redo, separator, Cut, Copy, Paste, "paste_and_match_style",
                                   SelectAll, separator, "copy_url", separator, "find"}));
  parts.push_back(submenu("View", {"reload", separator, "zoom_in", "zoom_out", "zoom_reset",
                                   separator, ToggleFullscreen, separator, "toggle_devtools"}));
  parts.push_back(submenu("Navigation", {"go_back", "go_forward", "go_home"}));
  parts.push_back(
      submenu("Window", {Minimize, Maximize, separator, "always_on_top", separator, CloseWindow}));
  parts.push_back(submenu("Help", {"open_project_home_page"}));

  shell::Menu menu;
  for (auto& part : parts) {
    if (!part) return util::error(part.error());
    menu.submenus.push_back(std::move(part).value());
  }
  return menu;
}

void carry_out(shell::App& app, const MenuAction& action) {
  using enum MenuEffect;
  // Page and window effects act on the main window, whichever window has the focus.
  const auto on_main_window = [&app](const auto& act) {
    // Without a main window the effect is skipped silently.
    if (auto window = app.window(util::main_window_label)) act(*window);
  };
  switch (action.effect) {
    case PageAction:
      return on_main_window([&](shell::Window& window) { run_page_action(window, action.id); });
    case OpenNewWindow:
      return open_new_window(app);
    case OpenHomePage:
      (void)app.open_external(std::string(project_home_page));
      return;
    case CopyMainWindowUrl:
      return on_main_window([&app](shell::Window& window) {
        if (auto url = window.url()) (void)app.copy_to_clipboard(url.value());
      });
    case PasteAsPlainText:
      return on_main_window([](shell::Window& window) { (void)window.paste_as_plain_text(); });
    case ShowFindBar:
      return on_main_window([](shell::Window& window) { (void)window.show_find_bar(); });
    case PrintPage:
      return on_main_window([](shell::Window& window) { (void)window.print_page(); });
    case ClearCacheAndRestart:
      return on_main_window([&app](shell::Window& window) {
        // A clear that failed changes nothing, the permission answers included.
        window.clear_browsing_data([&app](const util::Status& cleared) {
          if (!cleared) return;
          forget_site_permissions(app);
          app.restart();
        });
      });
    case ForgetSitePermissions:
      return forget_site_permissions(app);
    case ToggleAlwaysOnTop:
      return on_main_window([](shell::Window& window) {
        // A failed query reads as off, so the window is then set on top.
        const auto on_top = window.is_always_on_top();
        (void)window.set_always_on_top(!(on_top && on_top.value()));
      });
    case ToggleStartAtLogin:
      return toggle_start_at_login(app);
    case MinimizeMainWindow:
      return on_main_window([](shell::Window& window) {
        // A failed minimize is handed to util::fatal.
        if (auto done = window.minimize(); !done) util::fatal("Unexpected error", done.error());
      });
    case ShowMainWindow:
      return bring_main_window_back(app);
    case SaveStateAndQuit:
      // Window state of all kinds is saved before exit(0); a failed save is handed to util::fatal.
      if (auto saved = app.save_window_state(shell::kAllStateKinds); !saved)
        util::fatal("Unexpected error", saved.error());
      return app.exit(0);
    case Nothing:
      return;
  }
}

void handle_menu_event(shell::App& app, const std::string& id) {
  const MenuAction* action = find_menu_action(id);
  // Unknown ids and Tray-only actions are ignored here; AppMenu and Both actions run.
  if (action != nullptr && action->scope != MenuScope::Tray) carry_out(app, *action);
}

}  // namespace app
