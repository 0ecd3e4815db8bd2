#!/usr/bin/python3
"""Start-up under Wayland: the program as it ships (selo-bench-shipped, with the session's tray host
and the desktop portal's GlobalShortcuts for its shortcut) against the bare GTK window with a web
view (bare_webview: shown 50 ms after building it, the same size, the program's renderer), both on
GDK's Wayland backend in a headless sway session (tests/e2e/harness/wayland_session.py), started in
turns on the same local page:

- exec -> first window mapped (sway's "new" window event for the started process);
- exec -> DOMContentLoaded of the page (the page reports its navigation timing on the wall clock).

Prints one JSON line per measure, {"measure", "unit", "ours": [...], "bare": [...]}; bench/run
makes the table.

    /usr/bin/python3 bench/sway_startup_bench.py [--bin-dir BUILD/bench-bin] [--rounds 20]
"""
import argparse
import json
import os
import queue
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from harness.server import FixtureSite  # noqa: E402
from harness.wayland_session import WaylandSession  # noqa: E402
from startup_bench import (DESIGNED_SHOW_DELAY_MS, PAGE, PORT, QUIET_SECONDS, SHIPPED_SIZE,  # noqa: E402
                           Marks, add_bin_dir_option, bench_program, serve_bench_page, stop)


class NewWindows:
    """The pids of the windows sway maps, in order, with the monotonic time each was seen."""

    def __init__(self, session):
        self.events = queue.Queue()
        self.watch = subprocess.Popen(["swaymsg", "-t", "subscribe", "-m", '["window"]'],
                                      env=session.env, stdout=subprocess.PIPE, text=True,
                                      **session.identity)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.watch.stdout:
            event = json.loads(line)
            if event.get("change") == "new":
                self.events.put((event["container"].get("pid"), time.monotonic()))

    def mapped_after(self, pid, started, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            seen, at = self.events.get(timeout=max(deadline - time.monotonic(), 0.1))
            if seen == pid:
                return (at - started) * 1000

    def close(self):
        self.watch.terminate()
        self.watch.wait()


def timing_round(session, marks, windows, argv):
    marks.drain()
    with open(os.path.join(session.home, "startup-stderr.log"), "a") as errors:
        exec_epoch_ms = time.time() * 1000
        started = time.monotonic()
        program = subprocess.Popen(argv, env=session.env, stdout=subprocess.DEVNULL, stderr=errors,
                                   **session.identity)
    try:
        mapped = windows.mapped_after(program.pid, started)
        loaded = marks.next() - exec_epoch_ms
    finally:
        stop(program.pid)
        program.wait()
    time.sleep(QUIET_SECONDS)
    return {"mapped": mapped, "loaded": loaded}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_bin_dir_option(parser)
    parser.add_argument("--rounds", type=int, default=20, help="starts of each")
    args = parser.parse_args()
    ours, bare = (bench_program(args.bin_dir, name) for name in ("selo-bench-shipped", "bare_webview"))
    sides = {"ours": [ours], "bare": [bare, PAGE, "--show-after", str(DESIGNED_SHOW_DELAY_MS),
                                     "--size", SHIPPED_SIZE, "--program-renderer"]}
    timings = {side: [] for side in sides}
    with WaylandSession() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        session.start_tray_host()
        session.start_shortcuts_portal()
        serve_bench_page(site)
        marks = Marks(site)
        windows = NewWindows(session)
        try:
            # One unmeasured start of each fills the disk cache and the program's data folder.
            for argv in sides.values():
                timing_round(session, marks, windows, argv)
            for index in range(args.rounds):
                for side in sides if index % 2 == 0 else reversed(list(sides)):
                    timings[side].append(timing_round(session, marks, windows, sides[side]))
        finally:
            windows.close()

    like = f"bare: shown {DESIGNED_SHOW_DELAY_MS} ms after building it, same size, program's renderer"
    for measure, key in ((f"sway: exec -> window mapped, shipped build ({like})", "mapped"),
                         (f"sway: exec -> DOMContentLoaded, shipped build ({like})", "loaded")):
        print(json.dumps({"measure": measure, "unit": "ms",
                          "ours": [round(r[key], 2) for r in timings["ours"]],
                          "bare": [round(r[key], 2) for r in timings["bare"]]}))


if __name__ == "__main__":
    main()
