#pragma once
// Menus as the program describes them and a backend renders them: the application menu with its
// submenus, and the flat menu of the tray icon. Items with an id are the program's own and are
// reported to the handler of the menu they belong to; standard items are carried out by the
// backend the way the platform does (their text and key are the platform's).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/accelerator.h"

namespace shell {

class App;

enum class StandardItem {
  About,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullscreen,
  Minimize,
  Maximize,
};

struct MenuItem {
  enum class Kind { Own, Standard, Separator };

  static MenuItem own(std::string id, std::string text, std::optional<Accelerator> accelerator,
                      bool enabled = true, bool checkable = false) {
    return {Kind::Own, std::move(id), std::move(text), std::move(accelerator), enabled, {},
            checkable, false};
  }
  // A standard item; `text` replaces the platform's text when it is not empty.
  static MenuItem standard(StandardItem which, std::string text = {}) {
    return {Kind::Standard, {}, std::move(text), std::nullopt, true, which, false};
  }
  static MenuItem separator() { return {Kind::Separator, {}, {}, std::nullopt, true, {}, false}; }

  Kind kind = Kind::Own;
  std::string id;
  std::string text;
  std::optional<Accelerator> accelerator;
  bool enabled = true;
  StandardItem standard_item{};
  // Shows a check mark, unchecked until the program says otherwise (App::set_menu_item_checked);
  // choosing the item leaves the mark to the program.
  bool checkable = false;
  // An own item that other programs may choose through the menu published on the session bus;
  // the others are chosen in the program's windows only. Standard items: the backend decides.
  bool published = false;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
};

// Called on the main thread with the id of the chosen item of the menu it was installed with.
using MenuHandler = std::function<void(App& app, const std::string& id)>;

}  // namespace shell
