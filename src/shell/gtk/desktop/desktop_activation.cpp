/*
 * Claims the application's identifier on the session bus and answers the desktop's activation
 * interface there. The constructor only asks for the name. Once the bus is reached,
 * on_bus_acquired parses the interface description, registers an object at a path derived from the
 * identifier, and then hands the connection to on_connected. Each incoming method call, whatever
 * its name, runs on_activate and returns an empty reply. The destructor unregisters the object
 * before giving the name up.
 */
#include "shell/gtk/desktop/desktop_activation.h"

#include <gio/gio.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

constexpr const char* interface_xml = R"(
<node><interface name="org.freedesktop.Application">
  <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="Open">
    <arg type="as" name="uris" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/>
  </method>
  <method name="ActivateAction">
    <arg type="s" name="action_name" direction="in"/><arg type="av" name="parameter" direction="in"/>
    <arg type="a{sv}" name="platform_data" direction="in"/>
  </method>
</interface></node>)";

// "com.example.my-app" becomes "/com/example/my_app", as desktop launchers expect.
std::string object_path_for(const std::string& identifier) {
  // The leading slash comes first, so the loop below only rewrites the identifier's own
  // characters: "org.a-b" becomes "/org/a_b".
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                    GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  // Every way of activating brings the application forward; there are no actions or files to open.
  (*static_cast<std::function<void()>*>(data))();
  (void)method;
  // None of the three methods has output arguments, so a null value sends an empty reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Only method calls are handled; the interface has no properties, so both property slots stay
// null.
const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};

}  // namespace

DesktopActivation::DesktopActivation(
    const std::string& identifier, std::function<void()> on_activate,
    std::function<void(GDBusConnection*, const std::string&)> on_connected)
    : object_path_(object_path_for(identifier)),
      on_activate_(std::move(on_activate)),
      on_connected_(std::move(on_connected)) {
  // `this` is the callback data, and only bus acquisition has a handler. The destructor unowns the
  // name, so no callback outlives the object.
  owner_id_ = g_bus_own_name(G_BUS_TYPE_SESSION, identifier.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                             on_bus_acquired, nullptr, nullptr, this, nullptr);
}

DesktopActivation::~DesktopActivation() {
  // A registration exists only if the bus was reached and the interface parsed, so its id stays 0
  // otherwise.
  if (registration_id_ != 0) g_dbus_connection_unregister_object(connection_, registration_id_);
  if (owner_id_ != 0) g_bus_unown_name(owner_id_);
}

void DesktopActivation::on_bus_acquired(GDBusConnection* connection, const char*, gpointer data) {
  auto* self = static_cast<DesktopActivation*>(data);
  ErrorSlot error;
  OwnedPtr<GDBusNodeInfo, g_dbus_node_info_unref> node(
      g_dbus_node_info_new_for_xml(interface_xml, error.out()));
  // If the description does not parse, nothing is registered and on_connected never runs.
  if (!node) return;
  self->connection_ = connection;
  // The XML declares a single interface, hence index 0. The user data is the address of the
  // on_activate_ member, which on_method_call casts back to a std::function.
  self->registration_id_ =
      g_dbus_connection_register_object(connection, self->object_path_.c_str(), node->interfaces[0],
                                        &vtable, &self->on_activate_, nullptr, nullptr);
  self->on_connected_(connection, self->object_path_);
}

}  // namespace shell::gtk
