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
  item.published = desktop_may_choose(action->effect);
  return item;
}

namespace {

util::Result<shell::Submenu> submenu(std::string title, std::initializer_list<Entry> entries) {
  shell::Submenu built{std::move(title), {}};
  for (const Entry& entry : entries) {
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

void evaluate_in_main_window(shell::App& app, std::string_view script) {
  if (auto window = app.window(util::main_window_label))
    (void)window->evaluate_script(std::string(script));
}

}  // namespace

util::Result<shell::Menu> build_app_menu(bool multi_window) {
  using enum StandardItem;
  const Separator separator;
  std::vector<util::Result<shell::Submenu>> parts;
  // The platform's own about item, with the wrapper's name and nothing of the application's.
  auto selo =
      submenu("Selo", {About, separator, "start_at_login", separator, "hide_app", separator, Quit});
  if (selo) selo.value().items.front().text = "Selo";
  parts.push_back(std::move(selo));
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
  parts.push_back(submenu("Help", {"selo_github_link"}));

  shell::Menu menu;
  for (auto& part : parts) {
    if (!part) return util::error(part.error());
    menu.submenus.push_back(std::move(part).value());
  }
  return menu;
}

void carry_out(shell::App& app, const MenuAction& action) {
  using enum MenuEffect;
  switch (action.effect) {
    case OpenNewWindow:
      open_new_window(app);
      return;
    case OpenHomePage:
      (void)app.open_external(std::string(project_home_page));
      return;
    case ForgetSitePermissions:
      forget_site_permissions(app);
      return;
    case ToggleStartAtLogin:
      toggle_start_at_login(app);
      return;
    case SaveStateAndQuit:
      if (auto saved = app.save_window_state(shell::kAllStateKinds); !saved)
        util::fatal("Unexpected error", saved.error());
      app.exit(0);
    case Nothing:
      return;
    default:
      break;
  }
  auto window = app.window(util::main_window_label);
  if (!window) return;
  switch (action.effect) {
    case PageScript:
      evaluate_in_main_window(app, action.script);
      return;
    case CopyMainWindowUrl:
      if (auto url = window->url()) (void)app.copy_to_clipboard(url.value());
      return;
    case PasteAsPlainText:
      (void)window->paste_as_plain_text();
      return;
    case ShowFindBar:
      (void)window->show_find_bar();
      return;
    case PrintPage:
      (void)window->print_page();
      return;
    case ClearCacheAndRestart:
      // A clear that failed changes nothing, the permission answers included.
      window->clear_browsing_data([&app](const util::Status& cleared) {
        if (!cleared) return;
        forget_site_permissions(app);
        app.restart();
      });
      return;
    case ToggleAlwaysOnTop: {
      const auto on_top = window->is_always_on_top();
      (void)window->set_always_on_top(!(on_top && on_top.value()));
      return;
    }
    case MinimizeMainWindow:
      if (auto done = window->minimize(); !done) util::fatal("Unexpected error", done.error());
      return;
    case ShowMainWindow:
      bring_main_window_back(app);
      return;
    default:
      return;
  }
}

void handle_menu_event(shell::App& app, const std::string& id) {
  const MenuAction* action = find_menu_action(id);
  if (action != nullptr && action->scope != MenuScope::Tray) carry_out(app, *action);
}

}  // namespace app
