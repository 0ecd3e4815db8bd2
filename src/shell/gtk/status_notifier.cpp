/*
 * Shows a tray icon through the StatusNotifierItem and dbusmenu interfaces on the session bus. The
 * constructor prepares the image, starts a timer and asks for the bus. `start` then registers the
 * item and menu objects, owns a per-process name and watches for the watcher, and
 * `register_with_watcher` registers the item once both the name and a watcher are there. If no
 * watcher has taken the item when the timer fires, the tray's `on_unseen` runs. Menu ids are 0 for
 * the root and 1 to n for the tray's items in order; clicks are throttled and posted to the main
 * thread.
 */
#include "shell/gtk/status_notifier.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/tray_badge.h"
#include "shell/unread_text.h"

namespace shell::gtk {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
// Tray images are drawn at a few dozen pixels; larger files are not decoded at all.
constexpr int image_size = 64;
constexpr int largest_image_side = 2048;
// A tray host on the bus takes an item well within this; a desktop starting up may take a moment.
constexpr guint unseen_after_seconds = 5;

// Introspection data for the item, parsed once in `start`. Methods it lists that `on_item_call`
// does not act on are still answered.
constexpr const char* item_xml = R"xml(
<node><interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface></node>)xml";

// Introspection data for the dbusmenu object served by `on_menu_call` and `menu_property`.
constexpr const char* menu_xml = R"xml(
<node><interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/>
    <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
    <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
    <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
    <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
    <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
    <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/>
  </signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
</interface></node>)xml";

// An empty path, an unreadable file, or a header giving a side outside 1..2048 pixels gives no
// image. `gdk_pixbuf_get_file_info` reads only the header, so a huge file is never decoded.
// Loading scales the image to fit 64×64 and keeps the aspect ratio; a decode error also gives no
// image.
GObjectPtr<GdkPixbuf> image_from_file(const std::string& path) {
  if (path.empty()) return {};
  int width = 0;
  int height = 0;
  if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr) return {};
  if (width <= 0 || height <= 0 || width > largest_image_side || height > largest_image_side)
    return {};
  ErrorSlot error;
  return GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_file_at_scale(path.c_str(), image_size, image_size, TRUE, error.out()));
}

// The a(iiay) form of the item's image: ARGB32 pixels in network byte order.
GVariant* pixmap_of(const GObjectPtr<GdkPixbuf>& source) {
  GVariantBuilder images;
  g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
  // No source gives an empty array, that is, no pixmap.
  if (source) {
    auto scaled = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(source.get(), image_size, image_size, GDK_INTERP_BILINEAR));
    // Adds an alpha channel when the scaled image has none, so every pixel below is four bytes.
    auto rgba = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(scaled.get(), FALSE, 0, 0, 0));
    const int width = gdk_pixbuf_get_width(rgba.get());
    const int height = gdk_pixbuf_get_height(rgba.get());
    // Rows may be padded, so each row starts at a multiple of the stride rather than of width × 4.
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
    std::vector<guint8> argb;
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const guint8* p = row + x * 4;
        // RGBA bytes become ARGB: a pixel with R=10, G=20, B=30, A=255 becomes 255, 10, 20, 30.
        argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
      }
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&images, "(ii@ay)", width, height, bytes);
  }
  // Sunk, so `image_` holds a full reference and each property read can hand out its own.
  return g_variant_ref_sink(g_variant_builder_end(&images));
}

using NodeInfo = OwnedPtr<GDBusNodeInfo, g_dbus_node_info_unref>;
using VariantIter = OwnedPtr<GVariantIter, g_variant_iter_free>;

// More ids or events in one group call than any menu of this size needs. A larger group is refused
// whole before any of it is read: one call could name millions.
constexpr gsize largest_group = 256;
// A person does not choose two items of a tray menu within this time; a program calling the menu
// over and over does, and is not followed.
constexpr auto shortest_choice_interval = std::chrono::milliseconds(250);

// Child 0 of a group method's arguments is its array of ids or events. Its length is read without
// iterating, so 256 entries pass and 257 are refused with LimitsExceeded, which answers the call.
bool refused_as_oversized(GVariant* args, GDBusMethodInvocation* invocation) {
  OwnedPtr<GVariant, g_variant_unref> group(g_variant_get_child_value(args, 0));
  if (g_variant_n_children(group.get()) <= largest_group) return false;
  g_dbus_method_invocation_return_dbus_error(
      invocation, "org.freedesktop.DBus.Error.LimitsExceeded",
      ("At most " + std::to_string(largest_group) + " entries per group").c_str());
  return true;
}

// Answers the call with InvalidArgs, naming the id.
void no_such_item(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_dbus_error(
      invocation, "org.freedesktop.DBus.Error.InvalidArgs",
      ("No menu item with id " + std::to_string(id)).c_str());
}

}  // namespace

StatusNotifier::StatusNotifier(GtkShellApp& app, TrayIcon tray, std::string identifier,
                               GObjectPtr<GdkPixbuf> fallback_image)
    : app_(app),
      tray_(std::move(tray)),
      identifier_(std::move(identifier)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  // A tray image that cannot be loaded is replaced by `fallback_image`, which may itself be empty.
  auto image = image_from_file(tray_.image.string());
  image_source_ = image ? image : fallback_image;
  image_.reset(pixmap_of(image_source_));
  // Both the timer and the bus request carry `this`; the destructor removes the timer and cancels
  // the request.
  unseen_timer_ = g_timeout_add_seconds(unseen_after_seconds, on_unseen_time, this);
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
}

StatusNotifier::~StatusNotifier() {
  // Cancelling makes pending bus callbacks end with an error, after which they touch nothing.
  g_cancellable_cancel(cancellable_.get());
  if (unseen_timer_ != 0) g_source_remove(unseen_timer_);
  if (watcher_watch_ != 0) g_bus_unwatch_name(watcher_watch_);
  if (name_owner_ != 0) g_bus_unown_name(name_owner_);
  // The objects are unregistered only when `start` ran and left a connection.
  if (connection_) {
    if (item_registration_ != 0)
      g_dbus_connection_unregister_object(connection_.get(), item_registration_);
    if (menu_registration_ != 0)
      g_dbus_connection_unregister_object(connection_.get(), menu_registration_);
  }
}

void StatusNotifier::show_count(std::uint64_t count) {
  // An unchanged count redraws nothing. The badge is always drawn on the unbadged `image_source_`,
  // so badges never stack.
  if (count == count_) return;
  count_ = count;
  image_.reset(
      pixmap_of(image_with_badge(image_source_.get(), image_size, unread_badge_text(count))));
  // Before the bus is there, the new image is only kept; a host reads it when it asks for
  // IconPixmap.
  if (!connection_) return;
  // Tells the host to read IconPixmap and ToolTip again.
  for (const char* signal : {"NewIcon", "NewToolTip"}) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, item_path,
                                  "org.kde.StatusNotifierItem", signal, nullptr, nullptr);
  }
}

void StatusNotifier::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  ErrorSlot error;
  GDBusConnection* connection = g_bus_get_finish(result, error.out());
  // Cancelled means the tray is gone already: `data` must not be touched.
  if (connection == nullptr) {
    // Other failures are logged and the icon stays unseen; the timer still runs and reports it.
    if (!g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
      g_printerr("Tray icon unavailable: %s\n", error.message().c_str());
    return;
  }
  // `start` takes its own reference, so this one is dropped on return.
  auto owned = GObjectPtr<GDBusConnection>::adopt(connection);
  // Reached only when a connection was got, so the instance still exists.
  static_cast<StatusNotifier*>(data)->start(owned.get());
}

void StatusNotifier::start(GDBusConnection* connection) {
  connection_ = GObjectPtr<GDBusConnection>::share(connection);
  // A lost session bus must not end the application with it.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // Static: the tables and parsed descriptions serve every instance and outlive any registration.
  static const GDBusInterfaceVTable item_vtable = {on_item_call, item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable = {on_menu_call, menu_property, nullptr, {}};
  // The compiled-in descriptions are valid; parsed once.
  static const NodeInfo item_node(g_dbus_node_info_new_for_xml(item_xml, nullptr));
  static const NodeInfo menu_node(g_dbus_node_info_new_for_xml(menu_xml, nullptr));
  // Registered with `this` and no destroy notify; the destructor unregisters both objects.
  item_registration_ = g_dbus_connection_register_object(
      connection, item_path, item_node->interfaces[0], &item_vtable, this, nullptr, nullptr);
  menu_registration_ = g_dbus_connection_register_object(
      connection, menu_path, menu_node->interfaces[0], &menu_vtable, this, nullptr, nullptr);
  // The name carries the pid, as in "org.kde.StatusNotifierItem-4242-1", so the items of different
  // processes have different names.
  name_owner_ =
      g_bus_own_name_on_connection(connection, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   on_name_acquired, nullptr, this, nullptr);
  // Registration waits for both this name and the watcher; `on_name_acquired` and
  // `on_watcher_appeared` may come in either order.
  watcher_watch_ =
      g_bus_watch_name_on_connection(connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

void StatusNotifier::on_name_acquired(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  self->name_acquired_ = true;
  // Does nothing yet if the watcher has not appeared.
  self->register_with_watcher();
}

void StatusNotifier::on_watcher_appeared(GDBusConnection*, const char*, const char*,
                                         gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  self->watcher_present_ = true;
  self->register_with_watcher();
}

void StatusNotifier::on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
  // The next watcher to appear is told again.
  static_cast<StatusNotifier*>(data)->watcher_present_ = false;
}

void StatusNotifier::register_with_watcher() {
  // Called on each of the two events and goes ahead only when both have happened, so it runs again
  // each time a watcher reappears.
  if (!name_acquired_ || !watcher_present_) return;
  // A watcher that refuses leaves the icon unseen, as none would.
  g_dbus_connection_call(connection_.get(), watcher_name, "/StatusNotifierWatcher", watcher_name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_registered,
                         this);
}

void StatusNotifier::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  ErrorSlot error;
  OwnedPtr<GVariant, g_variant_unref> answer(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  // Cancelled means the tray is gone already: `data` must not be touched.
  if (!answer) return;
  // Only a successful reply counts. Nothing clears `taken_` afterwards, even if that watcher
  // vanishes.
  static_cast<StatusNotifier*>(data)->taken_ = true;
}

gboolean StatusNotifier::on_unseen_time(gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  // Zeroed first, so the destructor does not remove a source that has already ended.
  self->unseen_timer_ = 0;
  // Fires once: if no watcher took the item in time, the tray is told it is not seen.
  if (!self->taken_ && self->tray_.on_unseen) self->tray_.on_unseen(self->app_);
  return G_SOURCE_REMOVE;
}

void StatusNotifier::on_item_call(GDBusConnection*, const char*, const char*, const char*,
                                  const char* method, GVariant* args,
                                  GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  // Every method is answered at once with an empty reply, so ContextMenu, SecondaryActivate and
  // Scroll are accepted and do nothing more.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // A host that has a token from the compositor for the click hands it over just before Activate.
  if (std::string_view(method) == "ProvideXdgActivationToken") {
    const char* token = "";
    g_variant_get(args, "(&s)", &token);
    // The token is copied, since the string borrowed from `args` ends with the call.
    post_to_main([self, token = std::string(token)] { self->activation_token_ = token; });
  }
  // Activate is acted on only when the tray has a handler, and the handler runs later on the main
  // thread.
  if (std::string_view(method) == "Activate" && self->tray_.on_activate) {
    post_to_main([self] {
      // The token is used once; an Activate without a new token passes an empty one.
      self->tray_.on_activate(self->app_, std::exchange(self->activation_token_, {}));
    });
  }
}

GVariant* StatusNotifier::item_property(GDBusConnection*, const char*, const char*, const char*,
                                        const char* name, GError**, gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  const std::string_view property(name);
  if (property == "Category") return g_variant_new_string("ApplicationStatus");
  if (property == "Id") return g_variant_new_string(self->identifier_.c_str());
  if (property == "Status") return g_variant_new_string("Active");
  if (property == "WindowId") return g_variant_new_int32(0);
  if (property == "IconPixmap") return g_variant_ref(self->image_.get());
  // The icon name, pixmap and description are empty; only the title carries the unread text.
  if (property == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "",
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         unread_tooltip_text(self->count_).c_str(), "");
  if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (property == "Menu") return g_variant_new_object_path(menu_path);
  // No title, no named icons.
  return g_variant_new_string("");
}

// Ids are 0 for the root and 1..n for the items. With three items, 0 to 3 pass, while -1 and 4 do
// not.
bool StatusNotifier::has_item(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) <= tray_.items.size();
}

GVariant* StatusNotifier::item_properties(int id) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // The root has only this property; its children come from `layout`.
  if (id == 0) {
    g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&properties);
  }
  // The caller must have checked `has_item(id)` with id of at least 1; item 1 is index 0.
  const MenuItem& item = tray_.items[static_cast<std::size_t>(id) - 1];
  // A separator gets only its type; any other kind gets a label and an enabled flag.
  if (item.kind == MenuItem::Kind::Separator) {
    g_variant_builder_add(&properties, "{sv}", "type", g_variant_new_string("separator"));
  } else {
    g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(item.text.c_str()));
    g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
  }
  g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
  return g_variant_builder_end(&properties);
}

// The items are flat: only the root has children, whatever depth the host asks for. With two
// items, the root gives (0, {children-display}, [(1, {…}, []), (2, {…}, [])]).
GVariant* StatusNotifier::layout(int id) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0) {
    for (std::size_t child = 1; child <= tray_.items.size(); ++child)
      g_variant_builder_add(&children, "v", layout(static_cast<int>(child)));
  }
  return g_variant_new("(i@a{sv}@av)", id, item_properties(id), g_variant_builder_end(&children));
}

// The id must be in 1..n. Only enabled own items act, and only when the tray has a handler.
void StatusNotifier::choose(int id) {
  const MenuItem& item = tray_.items[static_cast<std::size_t>(id) - 1];
  if (item.kind != MenuItem::Kind::Own || !item.enabled || !tray_.on_item) return;
  const auto now = std::chrono::steady_clock::now();
  // Measured from the last choice followed: choices at 0, 100 and 300 ms run the first and the
  // third.
  if (last_choice_ && now - *last_choice_ < shortest_choice_interval) return;
  last_choice_ = now;
  // The handler runs later on the main thread and is given a copy of the item's id.
  post_to_main([this, item_id = item.id] { tray_.on_item(app_, item_id); });
}

void StatusNotifier::on_menu_call(GDBusConnection*, const char*, const char*, const char*,
                                  const char* method_name, GVariant* args,
                                  GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  const std::string_view method(method_name);
  if (method == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    // The requested property names are not read; every item's properties are sent whole, under
    // revision 1.
    g_variant_get(args, "(ii^a&s)", &parent, &depth, nullptr);
    if (!self->has_item(parent)) return no_such_item(invocation, parent);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", 1u, self->layout(parent)));
    return;
  }
  if (method == "GetGroupProperties") {
    if (refused_as_oversized(args, invocation)) return;
    GVariantIter* iter = nullptr;
    g_variant_get(args, "(ai@as)", &iter, nullptr);
    const VariantIter ids(iter);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_next(ids.get(), "i", &id)) {
      // Unknown ids are left out of the reply rather than reported.
      if (self->has_item(id))
        g_variant_builder_add(&found, "(i@a{sv})", id, self->item_properties(id));
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&found)));
    return;
  }
  if (method == "GetProperty") {
    gint32 id = 0;
    const char* name = nullptr;
    g_variant_get(args, "(i&s)", &id, &name);
    if (!self->has_item(id)) return no_such_item(invocation, id);
    // Looks the name up in the item's whole property set, so a property the item lacks, such as
    // "label" on a separator, is an error.
    OwnedPtr<GVariant, g_variant_unref> properties(g_variant_ref_sink(self->item_properties(id)));
    OwnedPtr<GVariant, g_variant_unref> value(
        g_variant_lookup_value(properties.get(), name, nullptr));
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.InvalidArgs",
          ("Menu item " + std::to_string(id) + " has no property " + name).c_str());
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    return;
  }
  if (method == "Event") {
    gint32 id = 0;
    const char* event = nullptr;
    g_variant_get(args, "(i&svu)", &id, &event, nullptr, nullptr);
    // The root cannot be chosen. The reply goes out before `choose`, and events other than
    // "clicked" are acknowledged and ignored.
    if (!self->has_item(id) || id == 0) return no_such_item(invocation, id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (std::string_view(event) == "clicked") self->choose(id);
    return;
  }
  if (method == "EventGroup") {
    if (refused_as_oversized(args, invocation)) return;
    GVariantIter* iter = nullptr;
    g_variant_get(args, "(a(isvu))", &iter);
    const VariantIter events(iter);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    // One click is one choice, however many a group carries.
    std::optional<int> chosen;
    gint32 id = 0;
    const char* event = nullptr;
    while (g_variant_iter_next(events.get(), "(i&svu)", &id, &event, nullptr, nullptr)) {
      // Unknown ids and the root are reported as errors, and the rest of the group is still read.
      if (!self->has_item(id) || id == 0) {
        g_variant_builder_add(&errors, "i", id);
      } else if (std::string_view(event) == "clicked" && !chosen) {
        chosen = id;
      }
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    // At most the first click is followed, after the reply is sent.
    if (chosen) self->choose(*chosen);
    return;
  }
  if (method == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(args, "(i)", &id);
    if (!self->has_item(id)) return no_such_item(invocation, id);
    // The answer says the menu needs no update before it is shown.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    return;
  }
  if (method == "AboutToShowGroup") {
    if (refused_as_oversized(args, invocation)) return;
    GVariantIter* iter = nullptr;
    g_variant_get(args, "(ai)", &iter);
    const VariantIter ids(iter);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    while (g_variant_iter_next(ids.get(), "i", &id)) {
      // The root, id 0, is no error here, and the reply never lists an item as needing an update.
      if (!self->has_item(id)) g_variant_builder_add(&errors, "i", id);
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_builder_end(&errors)));
    return;
  }
  // Any other method is refused with UnknownMethod, naming it.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                             method_name);
}

GVariant* StatusNotifier::menu_property(GDBusConnection*, const char*, const char*, const char*,
                                        const char* name, GError**, gpointer) {
  const std::string_view property(name);
  // The only other property described, Status, is "normal".
  if (property == "Version") return g_variant_new_uint32(3);
  if (property == "TextDirection") return g_variant_new_string("ltr");
  if (property == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return g_variant_new_string("normal");
}

}  // namespace shell::gtk
