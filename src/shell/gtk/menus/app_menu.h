#pragma once
// The application menu on GTK: a GMenu model with one GAction per item, a menu bar built from the
// model in every window, the accelerators bound in every window, and model and actions published
// on the session bus (org.gtk.Menus and org.gtk.Actions), as GTK applications publish theirs. Only
// the actions of published items are on the bus: the desktop's menu shows the others disabled,
// since any program of the session could otherwise choose them.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/desktop/key_names.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/window/gtk_window.h"
#include "shell/menu.h"
#include "util/result.h"

namespace shell::gtk {

class AppMenu {
 public:
  // Main thread. Own items' actions call `on_item`; standard ones act on the focused window.
  // The window that has the keyboard focus, if it is one of the application's.
  using FocusedWindow = std::function<std::shared_ptr<GtkShellWindow>()>;

  // `app` is what the menu's handler is given; the standard items act on `focused_window`.
  AppMenu(App& app, FocusedWindow focused_window, const Menu& menu, MenuHandler on_item);
  ~AppMenu();
  AppMenu(const AppMenu&) = delete;
  AppMenu& operator=(const AppMenu&) = delete;

  // Gives the window the menu bar (built when `bar` says) and the accelerators. Main thread.
  void attach(GtkShellWindow& window, GtkShellWindow::MenuBarTime bar);
  // Checks or unchecks a checkable own item. Main thread.
  util::Status set_checked(const std::string& id, bool checked);
  // Publishes model and actions at the object path. Main thread.
  void publish(GDBusConnection* connection, const std::string& object_path);
  // For a submenu whose items are known only after start: its actions are added (as "app.<name>",
  // for the desktop's menu too, so they must be harmless), then the submenu goes at the end of the
  // submenu titled `parent`, in a section of its own. Main thread.
  GSimpleActionGroup* actions() const { return actions_.get(); }
  void add_published_action(GAction* action);
  void append_submenu(const std::string& parent, const std::string& title, GMenuModel* items);

 private:
  struct Binding {
    std::string action;
    KeyCombination combination;
  };
  void add_own_item(GMenu* section, const MenuItem& item);
  void add_standard_item(GMenu* section, const MenuItem& item);
  void activate_standard(StandardItem which);

  App& app_;
  FocusedWindow focused_window_;
  MenuHandler on_item_;
  GObjectPtr<GMenu> model_;
  GObjectPtr<GSimpleActionGroup> actions_;
  // The published items' actions, the same objects as in `actions_`.
  GObjectPtr<GSimpleActionGroup> published_actions_;
  std::vector<Binding> bindings_;
  GObjectPtr<GDBusConnection> connection_;
  guint menu_export_id_ = 0;
  guint actions_export_id_ = 0;
};

}  // namespace shell::gtk
