#include "app/menu/menu_actions.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

using enum MenuEffect;
using enum MenuScope;

// The Help item's text: "Built with Selo V" directly followed by the version.
constexpr std::string_view built_with_text = "Built with Selo V3.11.2";
static_assert(built_with_text.ends_with(wrapper_version));

constexpr std::array<MenuAction, 21> actions = {{
    {Both, "new_window", "New Window", "CmdOrCtrl+N", OpenNewWindow},
    {AppMenu, "open_project_home_page", built_with_text, "", OpenHomePage},
    {AppMenu, "reload", "Reload", "CmdOrCtrl+R", PageAction},
    {AppMenu, "toggle_devtools", "Toggle Developer Tools", "CmdOrCtrl+Option+I", Nothing, false},
    {AppMenu, "zoom_in", "Zoom In", "CmdOrCtrl+=", PageAction},
    {AppMenu, "zoom_out", "Zoom Out", "CmdOrCtrl+-", PageAction},
    {AppMenu, "zoom_reset", "Actual Size", "CmdOrCtrl+0", PageAction},
    {AppMenu, "go_back", "Back", "CmdOrCtrl+[", PageAction},
    {AppMenu, "go_forward", "Forward", "CmdOrCtrl+]", PageAction},
    {AppMenu, "go_home", "Go Home", "CmdOrCtrl+Shift+H", PageAction},
    // The page is not asked to touch the clipboard: pages have no clipboard access of their own.
    {AppMenu, "copy_url", "Copy URL", "CmdOrCtrl+L", CopyMainWindowUrl},
    {AppMenu, "paste_and_match_style", "Paste and Match Style", "CmdOrCtrl+Shift+Option+V",
     PasteAsPlainText},
    // The find bar and the print dialog are the window's own, not the page's.
    {AppMenu, "find", "Find", "CmdOrCtrl+F", ShowFindBar},
    {AppMenu, "print", "Print…", "CmdOrCtrl+P", PrintPage},
    {AppMenu, "clear_cache_restart", "Clear Cache & Restart", "CmdOrCtrl+Shift+Backspace",
     ClearCacheAndRestart},
    {AppMenu, "forget_site_permissions", "Forget Site Permissions", "", ForgetSitePermissions},
    {AppMenu, "always_on_top", "Toggle Always on Top", "", ToggleAlwaysOnTop},
    {AppMenu, "start_at_login", "Start at Login", "", ToggleStartAtLogin, true, true},
    // The first submenu's standard "Hide" and the tray's: the same action.
    {Both, "hide_app", "Hide", "", MinimizeMainWindow},
    // The tray menu.
    {Tray, "show_app", "Show", "", ShowMainWindow},
    {Tray, "quit", "Quit", "", SaveStateAndQuit},
}};

}  // namespace

std::span<const MenuAction> menu_actions() { return actions; }

const MenuAction* find_menu_action(std::string_view id) {
  const auto all = menu_actions();
  const auto found =
      std::find_if(all.begin(), all.end(), [id](const MenuAction& a) { return a.id == id; });
  return found == all.end() ? nullptr : &*found;
}

}  // namespace app
