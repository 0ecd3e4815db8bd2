#pragma once
// Values the program builds as GVariants, written into libdbus messages: the replies and signals
// of services on a BoundedBus keep GLib's way of building values.
#include <dbus/dbus.h>
#include <glib.h>

namespace shell::gtk {

// Appends the members of `arguments`, a tuple (a floating one is taken over), as the message's
// arguments.
void append_arguments(DBusMessage* message, GVariant* arguments);

}  // namespace shell::gtk
