"""Many calls of one D-Bus method in flight at once, as a program flooding a service sends them.
Run under /usr/bin/python3 (python3-gi):

    bus_flood.py DESTINATION OBJECT_PATH INTERFACE METHOD '(ARGUMENTS AS GVARIANT TEXT)' COUNT

prints how many seconds the calls took to be answered. The benches import `send_all`."""
import sys
import time

from gi.repository import Gio, GLib


def send_all(connection, destination, path, interface, method, arguments, count):
    """Sends the call `count` times at once; returns once every one is answered (an error is an
    answer too)."""
    loop = GLib.MainLoop()
    left = [count]

    def done(source, result):
        try:
            source.call_finish(result)
        except GLib.Error:
            pass
        left[0] -= 1
        if left[0] == 0:
            loop.quit()
    for _ in range(count):
        connection.call(destination, path, interface, method, arguments, None, 0, 120000, None, done)
    loop.run()


if __name__ == "__main__":
    destination, path, interface, method, arguments, count = sys.argv[1:7]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    start = time.monotonic()
    send_all(bus, destination, path, interface, method, GLib.Variant.parse(None, arguments, None, None),
             int(count))
    print(time.monotonic() - start)
