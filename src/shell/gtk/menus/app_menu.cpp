/*
 * Builds the application's menu from a Menu description as a GMenu model plus two action groups.
 * Every item's action goes into actions_, which attach inserts into each window under the "app"
 * prefix; published items also go into published_actions_, which publish exports over D-Bus
 * together with the model. Accelerators gathered in bindings_ while constructing are connected per
 * window in attach, and the key presses they take are recorded so that the matching release never
 * reaches the page. Standard items run through activate_standard against the focused window, while
 * own items call on_item_ with their id.
 */
#include "shell/gtk/menus/app_menu.h"

#include <cstdio>
#include <memory>
#include <set>

#include "shell/gtk/window/gtk_window.h"
#include "util/fatal.h"

namespace shell::gtk {

namespace {

// One row per built-in item: its action name (also the name after "app."), its default text and
// its accelerator in the string form that gtk_accelerator_parse reads.
struct StandardEntry {
  StandardItem which;
  const char* action;
  const char* text;
  // Bound by the menu; the editing keys are left to the web view, which handles them itself.
  const char* accelerator;
  bool bound;
  // Published for other programs to choose (see MenuItem::published): not the editing items, which
  // change the page or the clipboard, nor those that close windows or end the program.
  bool published;
};

// Rows with a null accelerator show no key hint and bind nothing; a StandardItem with no row here
// makes standard_entry fatal.
constexpr StandardEntry standard_entries[] = {
    {StandardItem::About, "about", "About", nullptr, false, true},
    {StandardItem::Quit, "quit", "Quit", "<Control>q", true, false},
    {StandardItem::CloseWindow, "close-window", "Close Window", "<Control>w", true, false},
    {StandardItem::Undo, "undo", "Undo", "<Control>z", false, false},
    {StandardItem::Redo, "redo", "Redo", "<Control><Shift>z", false, false},
    {StandardItem::Cut, "cut", "Cut", "<Control>x", false, false},
    {StandardItem::Copy, "copy", "Copy", "<Control>c", false, false},
    {StandardItem::Paste, "paste", "Paste", "<Control>v", false, false},
    {StandardItem::SelectAll, "select-all", "Select All", "<Control>a", false, false},
    {StandardItem::ToggleFullscreen, "toggle-fullscreen", "Toggle Full Screen", "F11", true, true},
    {StandardItem::Minimize, "minimize", "Minimize", nullptr, false, true},
    {StandardItem::Maximize, "maximize", "Maximize", nullptr, false, true},
};

// Linear scan over the table, falling through to util::fatal when no row matches.
const StandardEntry& standard_entry(StandardItem which) {
  for (const auto& entry : standard_entries)
    if (entry.which == which) return entry;
  util::fatal("Unknown standard menu item");
}

// Key releases a window must not pass on to its page: those of keys whose press an accelerator
// took. Without this, the page's own key listeners would act on the release of a key that the
// menu already acted on (Ctrl+R reloading twice, Ctrl+= zooming by two steps).
struct SwallowedReleases {
  std::set<guint16> keycodes;
};

// Returns TRUE, which keeps the release from the page, only for a keycode that on_accelerator
// recorded; erasing it lets later releases of that key through. With Ctrl+R, the R release is
// swallowed but the Ctrl release is not in the set and passes on.
gboolean drop_taken_release(GtkWidget*, GdkEventKey* event, gpointer data) {
  return static_cast<SwallowedReleases*>(data)->keycodes.erase(event->hardware_keycode) > 0;
}

// A key let go in another window never comes back here; its next release here is a new keystroke.
gboolean forget_taken_keys(GtkWidget*, GdkEvent*, gpointer data) {
  // FALSE lets the focus-out event go on to its other handlers.
  static_cast<SwallowedReleases*>(data)->keycodes.clear();
  return FALSE;
}

// Data for one accelerator in one window: the shared action group, the action to fire and that
// window's set of taken keys; the closure's destroy notify frees it.
struct AccelTarget {
  GSimpleActionGroup* actions;
  std::string action;
  SwallowedReleases* releases;
};

// The current event may be null or not a key press; only a press adds its hardware keycode.
// Returning TRUE tells GTK the accelerator consumed the key.
gboolean on_accelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  auto* target = static_cast<AccelTarget*>(data);
  if (OwnedPtr<GdkEvent, gdk_event_free> event{gtk_get_current_event()}) {
    if (event->type == GDK_KEY_PRESS)
      target->releases->keycodes.insert(event->key.hardware_keycode);
  }
  g_action_group_activate_action(G_ACTION_GROUP(target->actions), target->action.c_str(), nullptr);
  return TRUE;
}

struct ActionTarget {
  std::function<void()> run;
};

void on_action(GSimpleAction*, GVariant*, gpointer data) {
  static_cast<ActionTarget*>(data)->run();
}

// Adds the action to the windows' group, and to the published group when `published`. A checkable
// item's action has a boolean state, which menus draw as a check mark; having an activate handler,
// it keeps its state when chosen.
void add_action(GSimpleActionGroup* group, GSimpleActionGroup* published_group,
                const std::string& name, bool enabled, bool published, std::function<void()> run,
                bool checkable = false) {
  // The boolean state starts unchecked; within this code only set_checked changes it afterwards.
  auto action = GObjectPtr<GSimpleAction>::adopt(
      checkable ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(FALSE))
                : g_simple_action_new(name.c_str(), nullptr));
  g_simple_action_set_enabled(action.get(), enabled);
  // The ActionTarget belongs to the signal connection and is deleted by the destroy notify when
  // the handler goes away.
  g_signal_connect_data(
      action.get(), "activate", G_CALLBACK(on_action), new ActionTarget{std::move(run)},
      [](gpointer data, GClosure*) { delete static_cast<ActionTarget*>(data); }, GConnectFlags{});
  // The map keeps its own reference. A published action is one object in both groups, so a change
  // to its enabled or checked state shows in both.
  g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action.get()));
  if (published) g_action_map_add_action(G_ACTION_MAP(published_group), G_ACTION(action.get()));
}

// Turns the parsed key back into GTK's accelerator string, which menus read from the "accel"
// attribute to show the key hint.
std::string accel_text(const KeyCombination& combination) {
  return take_string(gtk_accelerator_name(combination.keyval, combination.modifiers));
}

}  // namespace

AppMenu::AppMenu(App& app, FocusedWindow focused_window, const Menu& menu, MenuHandler on_item)
    : app_(app),
      focused_window_(std::move(focused_window)),
      on_item_(std::move(on_item)),
      model_(GObjectPtr<GMenu>::adopt(g_menu_new())),
      actions_(GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new())),
      published_actions_(GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new())) {
  // Items are grouped into sections, which GMenu draws separated; a Separator closes the current
  // section and empty ones are dropped. So a leading separator draws nothing, and two in a row
  // draw one line.
  for (const Submenu& submenu : menu.submenus) {
    auto sub = GObjectPtr<GMenu>::adopt(g_menu_new());
    // GMenu draws separators between sections.
    auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
    const auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
        g_menu_append_section(sub.get(), nullptr, G_MENU_MODEL(section.get()));
      section = GObjectPtr<GMenu>::adopt(g_menu_new());
    };
    for (const MenuItem& item : submenu.items) {
      switch (item.kind) {
        case MenuItem::Kind::Separator:
          close_section();
          break;
        case MenuItem::Kind::Own:
          add_own_item(section.get(), item);
          break;
        case MenuItem::Kind::Standard:
          add_standard_item(section.get(), item);
          break;
      }
    }
    // Closes the last section, which no separator ended.
    close_section();
    g_menu_append_submenu(model_.get(), submenu.title.c_str(), G_MENU_MODEL(sub.get()));
  }
}

// Only a published menu holds connection_; an export that failed left an id of 0, which has
// nothing to withdraw.
AppMenu::~AppMenu() {
  if (!connection_) return;
  if (menu_export_id_ != 0)
    g_dbus_connection_unexport_menu_model(connection_.get(), menu_export_id_);
  if (actions_export_id_ != 0)
    g_dbus_connection_unexport_action_group(connection_.get(), actions_export_id_);
}

void AppMenu::add_own_item(GMenu* section, const MenuItem& item) {
  // The same item may stand in two submenus; its action exists once.
  if (!g_action_map_lookup_action(G_ACTION_MAP(actions_.get()), item.id.c_str())) {
    add_action(
        actions_.get(), published_actions_.get(), item.id, item.enabled, item.published,
        [this, id = item.id] { on_item_(app_, id); }, item.checkable);
  }
  // The "app." prefix matches the name under which attach inserts actions_ into each window.
  const std::string detailed = "app." + item.id;
  auto entry = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(item.text.c_str(), detailed.c_str()));
  if (item.accelerator) {
    const KeyCombination combination = key_combination(*item.accelerator);
    g_menu_item_set_attribute(entry.get(), "accel", "s", accel_text(combination).c_str());
    // A disabled item still shows its key hint but gets no binding, so its keys do nothing.
    if (item.enabled) bindings_.push_back({item.id, combination});
  }
  g_menu_append_item(section, entry.get());
}

void AppMenu::add_standard_item(GMenu* section, const MenuItem& item) {
  const StandardEntry& entry = standard_entry(item.standard_item);
  // The action and its binding are made only for the first appearance, so a Quit item in two
  // submenus binds Ctrl+Q once.
  if (!g_action_map_lookup_action(G_ACTION_MAP(actions_.get()), entry.action)) {
    add_action(actions_.get(), published_actions_.get(), entry.action, true, entry.published,
               [this, which = item.standard_item] { activate_standard(which); });
    if (entry.bound) {
      KeyCombination combination;
      gtk_accelerator_parse(entry.accelerator, &combination.keyval, &combination.modifiers);
      bindings_.push_back({entry.action, combination});
    }
  }
  const std::string detailed = std::string("app.") + entry.action;
  // An empty text falls back to the table's text.
  const std::string text = item.text.empty() ? entry.text : item.text;
  auto menu_item = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(text.c_str(), detailed.c_str()));
  // The hint shows for the unbound editing items too; the web view handles those keys itself.
  if (entry.accelerator) {
    KeyCombination combination;
    gtk_accelerator_parse(entry.accelerator, &combination.keyval, &combination.modifiers);
    g_menu_item_set_attribute(menu_item.get(), "accel", "s", accel_text(combination).c_str());
  }
  g_menu_append_item(section, menu_item.get());
}

// About opens with no parent when no window is focused; every item other than About and Quit needs
// the focused window and does nothing without one.
void AppMenu::activate_standard(StandardItem which) {
  if (which == StandardItem::Quit) app_.exit(0);
  auto window = focused_window_();
  if (which == StandardItem::About) {
    gtk_show_about_dialog(window ? window->gtk_window() : nullptr, "program-name", "Selo", nullptr);
    return;
  }
  if (!window) return;
  const auto edit = [&](const char* command) {
    webkit_web_view_execute_editing_command(window->web_view(), command);
  };
  switch (which) {
    case StandardItem::CloseWindow:
      gtk_window_close(window->gtk_window());
      break;
    case StandardItem::Undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case StandardItem::Redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case StandardItem::Cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case StandardItem::Copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case StandardItem::Paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case StandardItem::SelectAll:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case StandardItem::ToggleFullscreen: {
      // A failed query counts as not full screen, so the toggle then asks for full screen; the
      // returned status is dropped.
      const auto fullscreen = window->is_fullscreen();
      (void)window->set_fullscreen(!(fullscreen && fullscreen.value()));
      break;
    }
    case StandardItem::Minimize:
      (void)window->minimize();
      break;
    case StandardItem::Maximize: {
      // An unknown maximized state counts as not maximized, so the item then maximizes.
      const auto maximized = window->is_maximized();
      (void)(maximized && maximized.value() ? window->unmaximize() : window->maximize());
      break;
    }
    // Carried out above, without a window.
    case StandardItem::About:
    case StandardItem::Quit:
      break;
  }
}

// Only a stateful action, made for a checkable own item, qualifies; an unknown id or a plain
// action has no state type and yields the error.
util::Status AppMenu::set_checked(const std::string& id, bool checked) {
  GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_.get()), id.c_str());
  if (action == nullptr || g_action_get_state_type(action) == nullptr)
    return util::error("no checkable menu item " + id);
  g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(checked));
  return {};
}

// Each window gets the shared action group, the menu bar and an accelerator group of its own built
// from bindings_ as it stands at the time of this call.
void AppMenu::attach(GtkShellWindow& window, GtkShellWindow::MenuBarTime bar) {
  GtkWidget* toplevel = GTK_WIDGET(window.gtk_window());
  gtk_widget_insert_action_group(toplevel, "app", G_ACTION_GROUP(actions_.get()));
  window.add_menu_bar(G_MENU_MODEL(model_.get()), bar);

  // Lives as long as the window; its key handlers and accelerators go with it.
  auto* releases = new SwallowedReleases;
  g_object_set_data_full(G_OBJECT(toplevel), "selo-swallowed-releases", releases,
                         [](gpointer data) { delete static_cast<SwallowedReleases*>(data); });
  // The set belongs to this window, so a key taken here is swallowed only here.
  g_signal_connect(toplevel, "key-release-event", G_CALLBACK(drop_taken_release), releases);
  g_signal_connect(toplevel, "focus-out-event", G_CALLBACK(forget_taken_keys), releases);
  auto group = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
  for (const Binding& binding : bindings_) {
    GClosure* closure = g_cclosure_new(
        G_CALLBACK(on_accelerator), new AccelTarget{actions_.get(), binding.action, releases},
        [](gpointer data, GClosure*) { delete static_cast<AccelTarget*>(data); });
    // The group takes over the closure; when the closure is freed, its destroy notify deletes the
    // AccelTarget.
    gtk_accel_group_connect(group.get(), binding.combination.keyval, binding.combination.modifiers,
                            GTK_ACCEL_VISIBLE, closure);
  }
  gtk_window_add_accel_group(window.gtk_window(), group.get());
}

// The action joins both groups, so the windows can trigger it and it is among the actions publish
// exports.
void AppMenu::add_published_action(GAction* action) {
  g_action_map_add_action(G_ACTION_MAP(actions_.get()), action);
  g_action_map_add_action(G_ACTION_MAP(published_actions_.get()), action);
}

// Finds the top-level submenu labelled `parent` and appends `items` to it as a nested submenu
// inside a new section, which sets it apart with a separator. Nothing happens when no label
// matches.
void AppMenu::append_submenu(const std::string& parent, const std::string& title,
                             GMenuModel* items) {
  // Not a title of its own on the menu bar: each one widens the narrowest window a page may ask
  // for.
  GMenuModel* bar = G_MENU_MODEL(model_.get());
  for (gint i = 0; i < g_menu_model_get_n_items(bar); ++i) {
    char* label = nullptr;
    // Entries without a string label are skipped.
    if (!g_menu_model_get_item_attribute(bar, i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) continue;
    if (take_string(label) != parent) continue;
    auto submenu =
        GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(bar, i, G_MENU_LINK_SUBMENU));
    // Only a GMenu can be appended to; any other kind of linked model is left unchanged.
    if (!submenu || !G_IS_MENU(submenu.get())) return;
    auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append_submenu(section.get(), title.c_str(), items);
    g_menu_append_section(G_MENU(submenu.get()), nullptr, G_MENU_MODEL(section.get()));
    return;
  }
}

// Runs at most once, and later calls, even with another connection, are ignored. Both exports use
// the same object path; a failed export is printed and leaves its id at 0, which the destructor
// then skips.
void AppMenu::publish(GDBusConnection* connection, const std::string& object_path) {
  if (connection_) return;
  connection_ = GObjectPtr<GDBusConnection>::share(connection);
  ErrorSlot error;
  menu_export_id_ = g_dbus_connection_export_menu_model(connection, object_path.c_str(),
                                                        G_MENU_MODEL(model_.get()), error.out());
  if (error) std::fprintf(stderr, "Failed to publish the menu: %s\n", error.message().c_str());
  ErrorSlot actions_error;
  actions_export_id_ = g_dbus_connection_export_action_group(
      connection, object_path.c_str(), G_ACTION_GROUP(published_actions_.get()),
      actions_error.out());
  if (actions_error)
    std::fprintf(stderr, "Failed to publish the menu's actions: %s\n",
                 actions_error.message().c_str());
}

}  // namespace shell::gtk
