#include "shell/gtk/tray/status_notifier.h"

#include <dbus/dbus.h>
#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gtk/main_thread.h"
#include "shell/gtk/tray/bounded_bus.h"
#include "shell/gtk/tray/bus_values.h"
#include "shell/gtk/tray/tray_badge.h"
#include "shell/unread_text.h"

namespace shell::gtk {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* properties_interface = "org.freedesktop.DBus.Properties";
// Tray images are drawn at a few dozen pixels; larger files are not decoded at all.
constexpr int image_size = 64;
constexpr int largest_image_side = 2048;
// A tray host on the bus takes an item well within this; a desktop starting up may take a moment.
constexpr guint unseen_after_seconds = 5;
// After the connection was dropped (by the bus, or for a message too long to read): soon enough
// that a host shows the icon again at once, slowly enough that a bus refusing the program is not
// asked over and over.
constexpr guint reconnect_after_seconds = 1;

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
  if (source) {
    auto scaled = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(source.get(), image_size, image_size, GDK_INTERP_BILINEAR));
    auto rgba = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(scaled.get(), FALSE, 0, 0, 0));
    const int width = gdk_pixbuf_get_width(rgba.get());
    const int height = gdk_pixbuf_get_height(rgba.get());
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
    std::vector<guint8> argb;
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const guint8* p = row + x * 4;
        argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
      }
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&images, "(ii@ay)", width, height, bytes);
  }
  return g_variant_ref_sink(g_variant_builder_end(&images));
}

using NodeInfo = OwnedPtr<GDBusNodeInfo, g_dbus_node_info_unref>;

// The compiled-in descriptions are valid; parsed once. They are the one table of the methods (and
// their arguments) and properties served.
GDBusInterfaceInfo* item_interface() {
  static const NodeInfo node(g_dbus_node_info_new_for_xml(item_xml, nullptr));
  return node->interfaces[0];
}
GDBusInterfaceInfo* menu_interface() {
  static const NodeInfo node(g_dbus_node_info_new_for_xml(menu_xml, nullptr));
  return node->interfaces[0];
}

// The signature of the arguments a described method takes; nullopt when it is not described.
std::optional<std::string> in_signature(GDBusInterfaceInfo* interface, const char* method) {
  const GDBusMethodInfo* info = g_dbus_interface_info_lookup_method(interface, method);
  if (info == nullptr) return std::nullopt;
  std::string signature;
  for (GDBusArgInfo** arg = info->in_args; arg != nullptr && *arg != nullptr; ++arg)
    signature += (*arg)->signature;
  return signature;
}

GVariant* menu_property(std::string_view name) {
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return g_variant_new_string("normal");
}

// More ids or events in one group call than any menu of this size needs. A larger group is refused
// whole before any of it is read: one call could name thousands.
constexpr int largest_group = 256;
// A person does not choose two items of a tray menu within this time; a program calling the menu
// over and over does, and is not followed.
constexpr auto shortest_choice_interval = std::chrono::milliseconds(250);

// Visits each element of the call's first argument, an array (the signature is checked already);
// false, with none visited, when it has more than largest_group. The message itself is at most
// BoundedBus::largest_message long.
template <class Visit>
bool each_in_group(DBusMessage* call, Visit&& visit) {
  DBusMessageIter arguments;
  DBusMessageIter elements;
  dbus_message_iter_init(call, &arguments);
  dbus_message_iter_recurse(&arguments, &elements);
  DBusMessageIter counted = elements;
  for (int count = 0; dbus_message_iter_get_arg_type(&counted) != DBUS_TYPE_INVALID;
       dbus_message_iter_next(&counted)) {
    if (++count > largest_group) return false;
  }
  for (; dbus_message_iter_get_arg_type(&elements) != DBUS_TYPE_INVALID;
       dbus_message_iter_next(&elements))
    visit(&elements);
  return true;
}

int read_id(DBusMessageIter* at) {
  dbus_int32_t id = 0;
  dbus_message_iter_get_basic(at, &id);
  return id;
}

// An event of an EventGroup, (isvu): its item's id and the event's name.
std::pair<int, std::string_view> read_event(DBusMessageIter* at) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(at, &fields);
  const int id = read_id(&fields);
  dbus_message_iter_next(&fields);
  const char* event = "";
  dbus_message_iter_get_basic(&fields, &event);
  return {id, event};
}

}  // namespace

StatusNotifier::StatusNotifier(App& app, TrayIcon tray, std::string identifier,
                               GObjectPtr<GdkPixbuf> fallback_image)
    : app_(app),
      tray_(std::move(tray)),
      identifier_(std::move(identifier)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1") {
  auto image = image_from_file(tray_.image.string());
  image_source_ = image ? image : fallback_image;
  image_.reset(pixmap_of(image_source_));
  unseen_timer_ = g_timeout_add_seconds(unseen_after_seconds, on_unseen_time, this);
  connect();
}

StatusNotifier::~StatusNotifier() {
  if (unseen_timer_ != 0) g_source_remove(unseen_timer_);
  if (reconnect_timer_ != 0) g_source_remove(reconnect_timer_);
}

void StatusNotifier::show_count(std::uint64_t count) {
  if (count == count_) return;
  count_ = count;
  image_.reset(
      pixmap_of(image_with_badge(image_source_.get(), image_size, unread_badge_text(count))));
  emit("NewIcon");
  emit("NewToolTip");
}

// Opening the connection does not wait for the bus (a local socket); the bus's answers come
// through the main loop.
void StatusNotifier::connect() {
  std::string error;
  bus_ = std::make_unique<BoundedBus>(
      BoundedBus::Handlers{[this](DBusMessage* message) { return on_message(message); },
                           [this] { on_ready(); }, [this] { on_closed(); }},
      error);
  if (bus_->connected()) return;
  g_printerr("Tray icon unavailable: %s\n", error.c_str());
  bus_.reset();
}

void StatusNotifier::on_ready() {
  const std::string rule = std::string("type='signal',sender='") + DBUS_SERVICE_DBUS +
                           "',member='NameOwnerChanged',arg0='" + watcher_name + "'";
  const BusMessage watch(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                      DBUS_INTERFACE_DBUS, "AddMatch"));
  const char* rule_text = rule.c_str();
  dbus_message_append_args(watch.get(), DBUS_TYPE_STRING, &rule_text, DBUS_TYPE_INVALID);
  dbus_message_set_no_reply(watch.get(), TRUE);
  bus_->send(watch.get());
  // The bus says NameAcquired when the name is the program's (at once, or when an earlier owner
  // lets go).
  const BusMessage own(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                    DBUS_INTERFACE_DBUS, "RequestName"));
  const char* name = bus_name_.c_str();
  const dbus_uint32_t flags = 0;
  dbus_message_append_args(own.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &flags,
                           DBUS_TYPE_INVALID);
  dbus_message_set_no_reply(own.get(), TRUE);
  bus_->send(own.get());
  const BusMessage ask(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                    DBUS_INTERFACE_DBUS, "GetNameOwner"));
  const char* watcher = watcher_name;
  dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &watcher, DBUS_TYPE_INVALID);
  bus_->call(ask.get(), [this](DBusMessage* reply) {
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return;
    watcher_present_ = true;
    register_with_watcher();
  });
}

void StatusNotifier::on_closed() {
  bus_.reset();
  name_acquired_ = false;
  watcher_present_ = false;
  reconnect_timer_ = g_timeout_add_seconds(reconnect_after_seconds, on_reconnect_time, this);
}

gboolean StatusNotifier::on_reconnect_time(gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  self->reconnect_timer_ = 0;
  self->connect();
  return G_SOURCE_REMOVE;
}

void StatusNotifier::on_bus_signal(DBusMessage* signal) {
  // Any program may send a signal to this connection; only the bus's own tell of names.
  if (!dbus_message_has_sender(signal, DBUS_SERVICE_DBUS)) return;
  const char* name = "";
  const char* old_owner = "";
  const char* new_owner = "";
  if (dbus_message_is_signal(signal, DBUS_INTERFACE_DBUS, "NameAcquired") &&
      dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
      name == bus_name_) {
    name_acquired_ = true;
    register_with_watcher();
  } else if (dbus_message_is_signal(signal, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
             dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                   &old_owner, DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
             std::string_view(name) == watcher_name) {
    // The next watcher to appear is told again.
    watcher_present_ = *new_owner != '\0';
    register_with_watcher();
  }
}

void StatusNotifier::register_with_watcher() {
  if (!name_acquired_ || !watcher_present_ || !bus_) return;
  const BusMessage call(dbus_message_new_method_call(watcher_name, "/StatusNotifierWatcher",
                                                     watcher_name, "RegisterStatusNotifierItem"));
  const char* name = bus_name_.c_str();
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  // A watcher that refuses leaves the icon unseen, as none would.
  bus_->call(call.get(), [this](DBusMessage* reply) {
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) taken_ = true;
  });
}

gboolean StatusNotifier::on_unseen_time(gpointer data) {
  auto* self = static_cast<StatusNotifier*>(data);
  self->unseen_timer_ = 0;
  if (!self->taken_ && self->tray_.on_unseen) self->tray_.on_unseen(self->app_);
  return G_SOURCE_REMOVE;
}

bool StatusNotifier::on_message(DBusMessage* message) {
  const int type = dbus_message_get_type(message);
  if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
    on_bus_signal(message);
    return true;
  }
  const char* path = dbus_message_get_path(message);
  const char* interface = dbus_message_get_interface(message);
  const char* member = dbus_message_get_member(message);
  if (type != DBUS_MESSAGE_TYPE_METHOD_CALL || path == nullptr || interface == nullptr ||
      member == nullptr)
    return false;
  GDBusInterfaceInfo* described = std::string_view(path) == item_path   ? item_interface()
                                  : std::string_view(path) == menu_path ? menu_interface()
                                                                        : nullptr;
  // What is not handled here libdbus answers with UnknownMethod.
  if (described == nullptr) return false;
  const std::string_view called(interface);
  const std::string_view method(member);
  if (called == "org.freedesktop.DBus.Introspectable" && method == "Introspect") {
    reply(message, g_variant_new("(s)", described == item_interface() ? item_xml : menu_xml));
    return true;
  }
  if (called == properties_interface) {
    on_properties_call(message, method);
    return true;
  }
  if (called != described->name) return false;
  const auto signature = in_signature(described, member);
  if (!signature) return false;
  if (!dbus_message_has_signature(message, signature->c_str())) {
    reply_error(message, DBUS_ERROR_INVALID_ARGS,
                "Arguments of type '" + std::string(dbus_message_get_signature(message)) +
                    "' where '" + *signature + "' was expected");
    return true;
  }
  if (described == item_interface()) {
    on_item_call(message, method);
  } else {
    on_menu_call(message, method);
  }
  return true;
}

void StatusNotifier::on_properties_call(DBusMessage* call, std::string_view method) {
  GDBusInterfaceInfo* described = std::string_view(dbus_message_get_path(call)) == item_path
                                      ? item_interface()
                                      : menu_interface();
  const char* interface = "";
  const char* name = "";
  const bool get = method == "Get" && dbus_message_has_signature(call, "ss");
  const bool get_all = method == "GetAll" && dbus_message_has_signature(call, "s");
  if (!get && !get_all) {
    reply_error(call, DBUS_ERROR_INVALID_ARGS, "The properties can only be read");
    return;
  }
  if (get) {
    dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                          DBUS_TYPE_INVALID);
  } else {
    dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
  }
  if (std::string_view(interface) != described->name) {
    reply_error(call, DBUS_ERROR_UNKNOWN_INTERFACE, std::string("No interface ") + interface);
    return;
  }
  auto value = [&](const char* property) {
    return described == item_interface() ? item_property(property) : menu_property(property);
  };
  if (get) {
    if (g_dbus_interface_info_lookup_property(described, name) == nullptr) {
      reply_error(call, DBUS_ERROR_INVALID_ARGS, std::string("No property ") + name);
      return;
    }
    reply(call, g_variant_new("(v)", value(name)));
    return;
  }
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
  for (GDBusPropertyInfo** property = described->properties; *property != nullptr; ++property)
    g_variant_builder_add(&all, "{sv}", (*property)->name, value((*property)->name));
  reply(call, g_variant_new("(@a{sv})", g_variant_builder_end(&all)));
}

void StatusNotifier::reply(DBusMessage* call, GVariant* arguments) {
  const BusMessage answer(dbus_message_new_method_return(call));
  if (arguments != nullptr) append_arguments(answer.get(), arguments);
  if (!dbus_message_get_no_reply(call)) bus_->send(answer.get());
}

void StatusNotifier::reply_error(DBusMessage* call, const char* name, const std::string& text) {
  const BusMessage answer(dbus_message_new_error(call, name, text.c_str()));
  if (!dbus_message_get_no_reply(call)) bus_->send(answer.get());
}

void StatusNotifier::emit(const char* signal) {
  if (!bus_) return;
  const BusMessage message(
      dbus_message_new_signal(item_path, "org.kde.StatusNotifierItem", signal));
  bus_->send(message.get());
}

void StatusNotifier::on_item_call(DBusMessage* call, std::string_view method) {
  reply(call, nullptr);
  // A host that has a token from the compositor for the click hands it over just before Activate.
  if (method == "ProvideXdgActivationToken") {
    const char* token = "";
    dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &token, DBUS_TYPE_INVALID);
    post_to_main([this, token = std::string(token)] { activation_token_ = token; });
  }
  if (method == "Activate" && tray_.on_activate) {
    post_to_main([this] { tray_.on_activate(app_, std::exchange(activation_token_, {})); });
  }
}

GVariant* StatusNotifier::item_property(std::string_view name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(identifier_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return g_variant_ref(image_.get());
  if (name == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "",
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         unread_tooltip_text(count_).c_str(), "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menu_path);
  // No title, no named icons.
  return g_variant_new_string("");
}

bool StatusNotifier::has_item(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) <= tray_.items.size();
}

GVariant* StatusNotifier::item_properties(int id) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  if (id == 0) {
    g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&properties);
  }
  const MenuItem& item = tray_.items[static_cast<std::size_t>(id) - 1];
  if (item.kind == MenuItem::Kind::Separator) {
    g_variant_builder_add(&properties, "{sv}", "type", g_variant_new_string("separator"));
  } else {
    g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(item.text.c_str()));
    g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
  }
  g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
  return g_variant_builder_end(&properties);
}

GVariant* StatusNotifier::layout(int id) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0) {
    for (std::size_t child = 1; child <= tray_.items.size(); ++child)
      g_variant_builder_add(&children, "v", layout(static_cast<int>(child)));
  }
  return g_variant_new("(i@a{sv}@av)", id, item_properties(id), g_variant_builder_end(&children));
}

void StatusNotifier::choose(int id) {
  const MenuItem& item = tray_.items[static_cast<std::size_t>(id) - 1];
  if (item.kind != MenuItem::Kind::Own || !item.enabled || !tray_.on_item) return;
  const auto now = std::chrono::steady_clock::now();
  if (last_choice_ && now - *last_choice_ < shortest_choice_interval) return;
  last_choice_ = now;
  post_to_main([this, item_id = item.id] { tray_.on_item(app_, item_id); });
}

void StatusNotifier::on_menu_call(DBusMessage* call, std::string_view method) {
  auto refuse_group = [&] {
    reply_error(call, DBUS_ERROR_LIMITS_EXCEEDED,
                "At most " + std::to_string(largest_group) + " entries per group");
  };
  auto no_such_item = [&](int id) {
    reply_error(call, DBUS_ERROR_INVALID_ARGS, "No menu item with id " + std::to_string(id));
  };
  dbus_int32_t id = 0;
  if (method == "GetLayout") {
    dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID);
    if (!has_item(id)) return no_such_item(id);
    reply(call, g_variant_new("(u@(ia{sv}av))", 1U, layout(id)));
    return;
  }
  if (method == "GetGroupProperties") {
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    const bool bounded = each_in_group(call, [&](DBusMessageIter* at) {
      const int asked = read_id(at);
      if (has_item(asked))
        g_variant_builder_add(&found, "(i@a{sv})", asked, item_properties(asked));
    });
    if (!bounded) {
      g_variant_builder_clear(&found);
      return refuse_group();
    }
    reply(call, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&found)));
    return;
  }
  if (method == "GetProperty") {
    const char* name = "";
    dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_STRING, &name,
                          DBUS_TYPE_INVALID);
    if (!has_item(id)) return no_such_item(id);
    OwnedPtr<GVariant, g_variant_unref> properties(g_variant_ref_sink(item_properties(id)));
    OwnedPtr<GVariant, g_variant_unref> value(
        g_variant_lookup_value(properties.get(), name, nullptr));
    if (!value) {
      reply_error(call, DBUS_ERROR_INVALID_ARGS,
                  "Menu item " + std::to_string(id) + " has no property " + name);
      return;
    }
    reply(call, g_variant_new("(v)", value.get()));
    return;
  }
  if (method == "Event") {
    const char* event = "";
    dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_STRING, &event,
                          DBUS_TYPE_INVALID);
    if (!has_item(id) || id == 0) return no_such_item(id);
    reply(call, nullptr);
    if (std::string_view(event) == "clicked") choose(id);
    return;
  }
  if (method == "EventGroup") {
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    // One click is one choice, however many a group carries.
    std::optional<int> chosen;
    const bool bounded = each_in_group(call, [&](DBusMessageIter* at) {
      const auto [item, event] = read_event(at);
      if (!has_item(item) || item == 0) {
        g_variant_builder_add(&errors, "i", item);
      } else if (event == "clicked" && !chosen) {
        chosen = item;
      }
    });
    if (!bounded) {
      g_variant_builder_clear(&errors);
      return refuse_group();
    }
    reply(call, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    if (chosen) choose(*chosen);
    return;
  }
  if (method == "AboutToShow") {
    dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID);
    if (!has_item(id)) return no_such_item(id);
    reply(call, g_variant_new("(b)", FALSE));
    return;
  }
  // AboutToShowGroup: no item changes before it is shown.
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  const bool bounded = each_in_group(call, [&](DBusMessageIter* at) {
    const int asked = read_id(at);
    if (!has_item(asked)) g_variant_builder_add(&errors, "i", asked);
  });
  if (!bounded) {
    g_variant_builder_clear(&errors);
    return refuse_group();
  }
  reply(call, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                            g_variant_builder_end(&errors)));
}

}  // namespace shell::gtk
