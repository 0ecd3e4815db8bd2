"""What the stand-in D-Bus services share (they run as scripts under /usr/bin/python3, which has
python3-gi): own a name on the session bus, export one object, append what they are asked to a log
of JSON lines, and print "ready" once the name is theirs."""
import json
import sys

from gi.repository import Gio, GLib


class StandInService:
    def __init__(self, log_path):
        self.log_path = log_path
        self.connection = None

    def record(self, **entry):
        with open(self.log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")

    def emit(self, object_path, interface, signal, signature, values):
        self.connection.emit_signal(None, object_path, interface, signal, GLib.Variant(signature, values))

    def run(self, bus_name, object_path, xml, on_call, get_property=None):
        """Serves until the process is ended. on_call(sender, method, params, invocation) answers
        each method call; get_property(name) gives a property's GLib.Variant."""
        interface = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]

        def call(connection, sender, path, interface_name, method, params, invocation):
            on_call(sender, method, params, invocation)

        def read(connection, sender, path, interface_name, name):
            return get_property(name)

        def on_bus(connection, name):
            self.connection = connection
            connection.register_object(object_path, interface, call, read if get_property else None, None)

        def on_lost(connection, name):
            sys.exit(f"the stand-in could not own {bus_name}")

        Gio.bus_own_name(Gio.BusType.SESSION, bus_name, Gio.BusNameOwnerFlags.NONE,
                         on_bus, lambda connection, name: print("ready", flush=True), on_lost)
        GLib.MainLoop().run()
