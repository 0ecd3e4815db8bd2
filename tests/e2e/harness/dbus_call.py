"""Calls one D-Bus method on the session bus and prints its answer as JSON (byte arrays as
Base64 text). Run under /usr/bin/python3:

    dbus_call.py DESTINATION OBJECT_PATH INTERFACE METHOD ['(ARGUMENTS AS GVARIANT TEXT)']"""
import base64
import json
import sys

from gi.repository import Gio, GLib

destination, path, interface, method = sys.argv[1:5]
arguments = GLib.Variant.parse(None, sys.argv[5], None, None) if len(sys.argv) > 5 else None
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
try:
    answer = bus.call_sync(destination, path, interface, method, arguments, None,
                           Gio.DBusCallFlags.NONE, 20000, None)
except GLib.Error as error:
    sys.exit(error.message)
print(json.dumps(answer.unpack(), default=lambda value: base64.b64encode(bytes(value)).decode()))
