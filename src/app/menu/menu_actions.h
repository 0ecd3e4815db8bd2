#pragma once
// Every item of the application menu and of the tray menu that the program carries out itself:
// id, text, accelerator and what choosing it does. The menu bar, its accelerators, the tray menu
// and the tests all read this one list.
#include <span>
#include <string_view>

namespace app {

enum class MenuEffect {
  // Asks the main window's page to run its page action of the item's id (the table the page's
  // keyboard shortcuts use too).
  PageAction,
  OpenNewWindow,
  OpenHomePage,
  CopyMainWindowUrl,
  PasteAsPlainText,
  ShowFindBar,
  PrintPage,
  ClearCacheAndRestart,
  ForgetSitePermissions,
  ToggleAlwaysOnTop,
  ToggleStartAtLogin,
  MinimizeMainWindow,
  ShowMainWindow,
  SaveStateAndQuit,
  // Shown but never carried out.
  Nothing,
};

// Whether the desktop's own menu (the application menu as published on the session bus) may choose
// an item of this effect. Any program of the session can call the bus, so only effects that
// destroy nothing, type nothing into the page, leave the clipboard alone, do not end the program
// and start neither windows nor other programs now (an autostart entry starts only this program,
// at the next login): the rest are chosen in the window only.
constexpr bool desktop_may_choose(MenuEffect effect) {
  using enum MenuEffect;
  switch (effect) {
    case PageAction:
    case ShowFindBar:
    case PrintPage:
    case ToggleAlwaysOnTop:
    case ToggleStartAtLogin:
    case MinimizeMainWindow:
    case ShowMainWindow:
    case Nothing:
      return true;
    case OpenNewWindow:
    case OpenHomePage:
    case CopyMainWindowUrl:
    case PasteAsPlainText:
    case ClearCacheAndRestart:
    case ForgetSitePermissions:
    case SaveStateAndQuit:
      return false;
  }
  return false;
}

// Which menu shows the item; an item's events reach the handler of that menu only.
enum class MenuScope { AppMenu, Tray, Both };

struct MenuAction {
  MenuScope scope;
  std::string_view id;
  std::string_view text;
  // Empty: no accelerator.
  std::string_view accelerator;
  MenuEffect effect;
  bool enabled = true;
  // Shows whether it is on with a check mark.
  bool checkable = false;
};

inline constexpr std::string_view wrapper_version = "3.11.2";
// Opened by the Help item.
inline constexpr std::string_view project_home_page = "https://harlune.org/";

std::span<const MenuAction> menu_actions();
// The action with this id, or nothing.
const MenuAction* find_menu_action(std::string_view id);

}  // namespace app
