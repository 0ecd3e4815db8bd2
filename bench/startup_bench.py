#!/usr/bin/python3
"""Start-up and memory of the program against a bare GTK window with a web view (bare_webview),
started in turns in one headless session, both on the same local page:

- exec -> first window mapped (X MapNotify, seen by map_watch); the program shows its window 50 ms
  after building it, by design, so the bare side is given those 50 ms too;
- exec -> DOMContentLoaded of the page (the page reports its navigation timing on the wall clock);
- both again against the bare window set up as the program sets up its own: built hidden and shown
  50 ms later (`--show-after 50`; the window is then mapped while the web process starts, and the
  two share the CPUs) and with the program's choice of WebKit renderer for the machine
  (`--program-renderer`), so that what is left is the program's own cost;
- total PSS of the process and its web and network processes after the page loaded, and what one
  more window adds (a second launch of the program; SIGUSR1 for the bare one); the same as USS
  (private pages only), which other programs on the machine do not move.

Prints one JSON line per measure, {"measure", "unit", "ours": [...], "bare": [...]}; bench/run
makes the table. Programs come from SELO_BENCH_BIN (or --bin-dir): selo-bench-bridge, bare_webview
and map_watch.

    /usr/bin/python3 bench/startup_bench.py [--bin-dir BUILD/bench-bin] [--rounds 40] [--memory-rounds 6]
"""
import argparse
import json
import os
import queue
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402

PORT = 18711
PAGE = f"https://127.0.0.1:{PORT}/bench.html"
DESIGNED_SHOW_DELAY_MS = 50
# How long the processes get to settle after the page loaded before their memory is read.
SETTLE_SECONDS = 1.5
QUIET_SECONDS = 0.5
MIB = 1024 * 1024


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rpartition(")")[2].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def memory_mib(pid):
    """PSS and USS (private pages only) of the process and those below it. PSS counts a share of
    the pages of libraries that other processes map too, so it moves with whatever else runs on the
    machine (other WebKit programs); USS does not."""
    totals = {"Pss": 0, "Private_Clean": 0, "Private_Dirty": 0}
    for member in descendants(pid):
        try:
            with open(f"/proc/{member}/smaps_rollup") as rollup:
                for line in rollup:
                    key, _, rest = line.partition(":")
                    if key in totals:
                        totals[key] += int(rest.split()[0])
        except OSError:
            pass
    return {"pss": totals["Pss"] * 1024 / MIB,
            "uss": (totals["Private_Clean"] + totals["Private_Dirty"]) * 1024 / MIB}


def stop(pid):
    members = descendants(pid)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(os.path.exists(f"/proc/{m}") for m in members):
        time.sleep(0.05)
    for member in members:
        try:
            os.kill(member, signal.SIGKILL)
        except ProcessLookupError:
            pass


class Marks:
    """What a bench page posts to a route of the site, in arrival order: by default the wall-clock
    DOMContentLoaded times the start-up page reports."""

    def __init__(self, site, route="/startup-mark", parse=float):
        self.queue = queue.Queue()

        def mark(handler, body):
            self.queue.put(parse(body))
            handler.send_body(204, b"", "text/plain")
        site.post_routes[route] = mark

    def drain(self):
        while not self.queue.empty():
            self.queue.get()

    def next(self, timeout=60):
        return self.queue.get(timeout=timeout)


def start(session, watch, argv):
    # The program's standard error (it keeps it after map_watch ends) goes to a file, not a pipe.
    with open(os.path.join(session.home, "startup-stderr.log"), "a") as errors:
        out = subprocess.run([watch, *argv], env=session.env, stdout=subprocess.PIPE, stderr=errors,
                             text=True, timeout=60, check=True).stdout
    values = dict(line.split(" ", 1) for line in out.splitlines())
    return int(values["pid"]), float(values["exec_epoch_ms"]), float(values["mapped_ms"])


def timing_round(session, marks, watch, argv):
    marks.drain()
    pid, exec_ms, mapped_ms = start(session, watch, argv)
    try:
        loaded_ms = marks.next() - exec_ms
    finally:
        stop(pid)
    # What an ended program leaves to the system (its web and network processes' exit, the X
    # server's and window manager's part) is done before the next start.
    time.sleep(QUIET_SECONDS)
    return {"mapped": mapped_ms, "loaded": loaded_ms}


def memory_round(session, marks, watch, argv, more_window):
    marks.drain()
    pid, _, _ = start(session, watch, argv)
    try:
        marks.next()
        time.sleep(SETTLE_SECONDS)
        one = memory_mib(pid)
        more_window(pid)
        marks.next()
        time.sleep(SETTLE_SECONDS)
        two = memory_mib(pid)
    finally:
        stop(pid)
    return {"pss": one["pss"], "uss": one["uss"],
            "window_pss": two["pss"] - one["pss"], "window_uss": two["uss"] - one["uss"]}


def add_bin_dir_option(parser):
    parser.add_argument("--bin-dir", default=os.environ.get("SELO_BENCH_BIN",
                                                            os.path.join(ROOT, "build-bench", "bench-bin")))


def programs(bin_dir):
    """The program, the bare window and the map watcher in bin_dir; ends the bench if one is missing."""
    paths = [os.path.join(bin_dir, name) for name in ("selo-bench-bridge", "bare_webview", "map_watch")]
    for path in paths:
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}: build it first (bench/run does)")
    return paths


def serve_bench_page(site):
    """Serves bench.html, never from a cache, and the page driver it loads."""
    PageDriver(site)  # the page loads /driver.js
    with open(os.path.join(HERE, "site", "bench.html"), "rb") as page:
        body = page.read()
    site.routes["/bench.html"] = lambda handler: handler.send_body(
        200, body, "text/html", {"Cache-Control": "no-store"})


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_bin_dir_option(parser)
    parser.add_argument("--rounds", type=int, default=40, help="starts of each for the times")
    parser.add_argument("--memory-rounds", type=int, default=6, help="starts of each for the memory")
    args = parser.parse_args()
    ours, bare, watch = programs(args.bin_dir)

    timings = {"ours": [], "bare": [], "bare_as_program": []}
    results = {"ours": [], "bare": []}
    with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        serve_bench_page(site)
        marks = Marks(site)
        sides = {
            "ours": ([ours], lambda pid: subprocess.run([ours], env=session.env, timeout=60, check=True)),
            "bare": ([bare, PAGE], lambda pid: os.kill(pid, signal.SIGUSR1)),
        }
        timed = {**{side: argv for side, (argv, _) in sides.items()},
                 "bare_as_program": [bare, PAGE, "--show-after", str(DESIGNED_SHOW_DELAY_MS),
                                     "--program-renderer"]}
        # One unmeasured start of each fills the disk cache and the program's data folder.
        for argv, more in sides.values():
            memory_round(session, marks, watch, argv, more)
        # Taken in turns; the times from starts ended at the load, so that many rounds fit, the
        # memory after letting the processes settle.
        order = list(timed)
        for index in range(args.rounds):
            for side in order if index % 2 == 0 else reversed(order):
                timings[side].append(timing_round(session, marks, watch, timed[side]))
        for index in range(args.memory_rounds):
            for side in ("ours", "bare") if index % 2 == 0 else ("bare", "ours"):
                argv, more = sides[side]
                results[side].append(memory_round(session, marks, watch, argv, more))

    def row(measure, unit, rounds, key, bare_offset=0.0):
        print(json.dumps({"measure": measure, "unit": unit,
                          "ours": [round(r[key], 2) for r in rounds["ours"]],
                          "bare": [round(r[key] + bare_offset, 2) for r in rounds["bare"]]}))

    row(f"exec -> window mapped (bare + the designed {DESIGNED_SHOW_DELAY_MS} ms)", "ms", timings,
        "mapped", DESIGNED_SHOW_DELAY_MS)
    row("exec -> DOMContentLoaded", "ms", timings, "loaded")
    as_program = {"ours": timings["ours"], "bare": timings["bare_as_program"]}
    like = f"bare shown {DESIGNED_SHOW_DELAY_MS} ms after building it, program's renderer"
    row(f"exec -> window mapped ({like})", "ms", as_program, "mapped")
    row(f"exec -> DOMContentLoaded ({like})", "ms", as_program, "loaded")
    row("total PSS after load (all processes)", "MiB", results, "pss")
    row("PSS one more window adds", "MiB", results, "window_pss")
    row("total USS after load (private pages, all processes)", "MiB", results, "uss")
    row("USS one more window adds", "MiB", results, "window_uss")


if __name__ == "__main__":
    main()
