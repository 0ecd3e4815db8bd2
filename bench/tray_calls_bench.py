#!/usr/bin/python3
"""What one call of another program to the tray's menu (com.canonical.dbusmenu) can cost the
program: its longest main-loop stall and its memory growth, for calls a program of the session may
send at will.

A probe on a connection of its own calls the menu's GetLayout (answered on the main loop) back to
back and times each answer. The baseline is the longest answer while nothing else happens; each
measure is the longest answer while one hostile call is sent from another connection and answered.
Floods of calls are timed as a whole (the probe waits behind them in the same queue). The UI
process's RSS is read before the first and after the last hostile call.

Memory per call: for one 4,000,000-id AboutToShowGroup and one 200,000-event EventGroup, the UI
process's peak RSS while the call is sent and answered (its high-water mark, reset before the call)
and its RSS after it, each less its RSS before; the baseline is a trivial GDBus service given the
same call (a process that takes every incoming message apart before handling it, as the tray did).
A call longer than the tray reads drops its connection, and the tray comes back under the same name
within about a second: the bench waits for the name before each call.

    /usr/bin/python3 bench/tray_calls_bench.py --binary BUILD/bench-bin/selo-bench-tray [--rounds 3]
"""
import argparse
import json
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from gi.repository import Gio, GLib  # noqa: E402

from bridge_bench import memory_kib  # noqa: E402
from harness.app import App  # noqa: E402
from harness.bus_flood import send_all  # noqa: E402
from harness.session import Session  # noqa: E402

MENU = "com.canonical.dbusmenu"


def default_binary():
    folder = os.environ.get("SELO_BENCH_BIN", os.path.join(os.path.dirname(HERE), "build", "bench-bin"))
    return os.path.join(folder, "selo-bench-tray")


def connect(session):
    return Gio.DBusConnection.new_for_address_sync(
        session.env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def item_name(connection, pid):
    names = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "ListNames", None, None, 0, -1, None).unpack()[0]
    wanted = f"org.kde.StatusNotifierItem-{pid}-1"
    return wanted if wanted in names else None


# Times GetLayout answers back to back on a connection of its own, in a process of its own (so that
# nothing the bench does holds it up), and prints "sent rtt_ms" per answer.
_PROBE = r"""
import sys, time
from gi.repository import Gio, GLib
connection = Gio.bus_get_sync(Gio.BusType.SESSION)
arguments = GLib.Variant("(iias)", (0, -1, []))
while True:
    sent = time.monotonic()
    try:
        connection.call_sync(sys.argv[1], "/MenuBar", "com.canonical.dbusmenu", "GetLayout", arguments, None,
                             0, 120000, None)
    except GLib.Error:
        # The tray is between two connections.
        time.sleep(0.01)
        continue
    print(sent, (time.monotonic() - sent) * 1000, flush=True)
"""

# A service that owns a name (argv[1]) and refuses every call of the menu's two group methods,
# served by GDBus.
_TRIVIAL_SERVICE = r"""
import sys
from gi.repository import Gio, GLib
node = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='com.canonical.dbusmenu'>"
    "<method name='EventGroup'><arg type='a(isvu)' direction='in'/><arg type='ai' direction='out'/></method>"
    "<method name='AboutToShowGroup'><arg type='ai' direction='in'/><arg type='ai' direction='out'/>"
    "<arg type='ai' direction='out'/></method></interface></node>")
def refuse(connection, sender, path, interface, method, arguments, invocation):
    invocation.return_dbus_error("org.freedesktop.DBus.Error.LimitsExceeded", "refused")
connection = Gio.bus_get_sync(Gio.BusType.SESSION)
connection.register_object("/MenuBar", node.interfaces[0], refuse, None, None)
Gio.bus_own_name_on_connection(connection, sys.argv[1], Gio.BusNameOwnerFlags.NONE, None, None)
GLib.MainLoop().run()
"""


class Probe:
    """`longest(start, end)` is the longest answer to the probe among those sent in that time, in
    milliseconds."""

    def __init__(self, session, name):
        self.process = subprocess.Popen(["/usr/bin/python3", "-c", _PROBE, name], env=session.env,
                                        stdout=subprocess.PIPE, text=True)
        self.samples = []
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.process.stdout:
            sent, rtt = line.split()
            self.samples.append((float(sent), float(rtt)))

    def longest(self, start, end):
        return max((rtt for sent, rtt in list(self.samples) if start <= sent <= end), default=float("nan"))

    def stop(self):
        self.process.terminate()
        self.process.wait()


def hostile_calls():
    """(measure, method, arguments, count): each sent `count` times, all at once."""
    many_ids = list(range(4_000_000))
    events = [(1, "opened", GLib.Variant("i", 0), 0)] * 200_000
    return [
        ("AboutToShowGroup of 4,000,000 ids", "AboutToShowGroup", GLib.Variant("(ai)", (many_ids,)), 1),
        ("GetGroupProperties of 4,000,000 ids", "GetGroupProperties",
         GLib.Variant("(aias)", (many_ids, [])), 1),
        ("EventGroup of 200,000 events", "EventGroup", GLib.Variant("(a(isvu))", (events,)), 1),
    ]


def floods():
    """(measure, method, arguments, count): sent `count` times at once. The probe's calls wait in the
    same queue behind them, so what is measured is how long the flood takes to be answered."""
    return [
        ("100,000 AboutToShow calls", "AboutToShow", GLib.Variant("(i)", (0,)), 100_000),
        ("10,000 calls of the wrong signature", "AboutToShowGroup", GLib.Variant("(as)", (["1"],)), 10_000),
    ]


def memory_calls():
    """(measure, method, arguments): each sent once a round, to the tray and to the trivial service."""
    return [
        ("AboutToShowGroup of 4,000,000 ids", "AboutToShowGroup", GLib.Variant("(ai)", (list(range(4_000_000)),))),
        ("EventGroup of 200,000 events", "EventGroup",
         GLib.Variant("(a(isvu))", ([(1, "opened", GLib.Variant("i", 0), 0)] * 200_000,))),
    ]


def wait_for_owner(connection, name, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "NameHasOwner", GLib.Variant("(s)", (name,)), None, 0, -1, None).unpack()[0]:
            return
        time.sleep(0.05)
    raise SystemExit(f"{name} did not come back on the bus")


def call_growth(connection, name, pid, method, arguments):
    """(peak, retained) growth of the process's RSS in MiB for one call, sent and answered, and for
    the tray's coming back on the bus where the call cost it its connection."""
    wait_for_owner(connection, name)
    time.sleep(0.3)
    with open(f"/proc/{pid}/clear_refs", "w") as refs:
        refs.write("5")  # resets VmHWM to the RSS of now
    before = memory_kib(pid)["VmRSS"]
    send_all(connection, name, "/MenuBar", MENU, method, arguments, 1)
    time.sleep(1.5)
    wait_for_owner(connection, name)
    time.sleep(0.3)
    after = memory_kib(pid)
    return (after["VmHWM"] - before) / 1024, (after["VmRSS"] - before) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=default_binary())
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    results = {}
    flood_times = {}
    growth = []
    memory = {}
    with Session() as session:
        with App(session, args.binary) as app:
            own = connect(session)
            name = None
            deadline = time.monotonic() + 30
            while name is None and time.monotonic() < deadline:
                name = item_name(own, app.process.pid)
                time.sleep(0.1)
            if name is None:
                raise SystemExit("the tray item never appeared on the bus")
            probe = Probe(session, name)
            time.sleep(1)
            if not probe.samples:
                raise SystemExit("the probe got no answer")
            calls = hostile_calls()
            before = memory_kib(app.process.pid)["VmRSS"]
            for _ in range(args.rounds):
                start = time.monotonic()
                time.sleep(1)
                results.setdefault("quiet", []).append(probe.longest(start, time.monotonic()))
                for measure, method, arguments, count in calls:
                    wait_for_owner(own, name)
                    start = time.monotonic()
                    send_all(own, name, "/MenuBar", MENU, method, arguments, count)
                    time.sleep(0.2)
                    results.setdefault(measure, []).append(probe.longest(start, time.monotonic()))
                for measure, method, arguments, count in floods():
                    wait_for_owner(own, name)
                    start = time.monotonic()
                    send_all(own, name, "/MenuBar", MENU, method, arguments, count)
                    flood_times.setdefault(measure, []).append((time.monotonic() - start) * 1000)
            after = memory_kib(app.process.pid)["VmRSS"]
            growth.append((after - before) / 1024)
            probe.stop()
            for measure, method, arguments in memory_calls():
                for _ in range(args.rounds):
                    memory.setdefault(measure, {}).setdefault("ours", []).append(
                        call_growth(own, name, app.process.pid, method, arguments))
            app.running()
        trivial_name = "org.selo.bench.TrivialService"
        trivial = subprocess.Popen(["/usr/bin/python3", "-c", _TRIVIAL_SERVICE, trivial_name], env=session.env)
        for measure, method, arguments in memory_calls():
            for _ in range(args.rounds):
                memory[measure].setdefault("bare", []).append(
                    call_growth(own, trivial_name, trivial.pid, method, arguments))
        trivial.terminate()
        trivial.wait()
    for measure in (measure for measure in results if measure != "quiet"):
        print(json.dumps({"measure": f"tray menu: longest main-loop answer during {measure}", "unit": "ms",
                          "ours": results[measure], "bare": results["quiet"]}))
    for measure, times in flood_times.items():
        print(json.dumps({"measure": f"tray menu: time to answer {measure}", "unit": "ms", "ours": times,
                          "bare": []}))
    print(json.dumps({"measure": "tray menu: UI process growth after every hostile call", "unit": "MiB",
                      "ours": growth, "bare": []}))
    for measure, sides in memory.items():
        for index, what in ((0, "peak"), (1, "retained")):
            print(json.dumps({"measure": f"tray menu: {what} process growth for one {measure} (bare: a trivial "
                              "GDBus service)", "unit": "MiB", "ours": [pair[index] for pair in sides["ours"]],
                              "bare": [pair[index] for pair in sides["bare"]]}))


if __name__ == "__main__":
    main()
