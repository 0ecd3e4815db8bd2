"""Listens on the session bus as a dock does for com.canonical.Unity.LauncherEntry Update signals
and writes each to the file named by the first argument as one JSON line: uri, the properties
(count, count-visible, urgent, ...) and the time it arrived (seconds, monotonic)."""
import json
import sys
import time

from gi.repository import Gio, GLib

log_path = sys.argv[1]


def on_signal(connection, sender, path, interface, signal, params):
    uri, properties = params.unpack()
    with open(log_path, "a") as log:
        log.write(json.dumps({"uri": uri, **properties, "time": time.monotonic()}) + "\n")


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                     Gio.DBusSignalFlags.NONE, on_signal)
# A round trip to the bus: the subscription is in place before the test goes on.
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
              None, None, Gio.DBusCallFlags.NONE, -1, None)
print("ready", flush=True)
GLib.MainLoop().run()
