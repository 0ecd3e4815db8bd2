"""A stand-in StatusNotifierWatcher (the panel's side of tray icons) on the session bus. It says a
host is there, keeps the items that register, and writes each registration and each item that
leaves the bus to the file named by the first argument as one JSON line:
{"event": "registered" or "unregistered", "service": what the item passed, "bus_name", "path"}."""
import sys

from gi.repository import Gio, GLib

from stand_in_service import StandInService

PATH = "/StatusNotifierWatcher"
INTERFACE = "org.kde.StatusNotifierWatcher"
XML = f"""
<node><interface name="{INTERFACE}">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

service = StandInService(sys.argv[1])
# "bus_name/path" -> the watch on the item's bus name.
items = {}


def forget(key, entry):
    Gio.bus_unwatch_name(items.pop(key))
    service.record(event="unregistered", **entry)
    service.emit(PATH, INTERFACE, "StatusNotifierItemUnregistered", "(s)", (key,))


def register(sender, given):
    # An item passes either its bus name (its object then is /StatusNotifierItem) or its object path.
    bus_name, path = (sender, given) if given.startswith("/") else (given, "/StatusNotifierItem")
    key = bus_name + path
    entry = {"service": given, "bus_name": bus_name, "path": path}
    if key in items:
        return
    items[key] = Gio.bus_watch_name_on_connection(
        service.connection, bus_name, Gio.BusNameWatcherFlags.NONE, None,
        lambda connection, name: forget(key, entry))
    service.record(event="registered", **entry)
    service.emit(PATH, INTERFACE, "StatusNotifierItemRegistered", "(s)", (key,))


def on_call(sender, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        register(sender, params.unpack()[0])
    invocation.return_value(None)


def get_property(name):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", list(items)),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[name]


service.run("org.kde.StatusNotifierWatcher", PATH, XML, on_call, get_property)
