#!/usr/bin/python3
"""Start-up and memory of the program as it ships against a bare GTK window with a web view
(bare_webview) doing the same work, started in turns in one headless session (with a stand-in tray
host on its bus, so that the tray is on for real), all on the same local page:

- the shipped build (config/ with the start page on the bench site and an activation shortcut:
  selo-bench-shipped) against bare_webview set up as the program sets up its window: built hidden
  and shown 50 ms later (`--show-after 50`), the same size, and the program's choice of WebKit
  renderer (`--program-renderer`), so that what is left is the program's own cost:
  exec -> first window mapped (X MapNotify, seen by map_watch) and exec -> DOMContentLoaded (the
  page reports its navigation timing on the wall clock);
- what the tray and the shortcut each cost: the shipped build against the same build without it;
- the renderer choice on its own: the bare window with the program's choice against the bare
  window as WebKit comes;
- total PSS and USS (private pages only, which other programs on the machine do not move) of the
  process and its web and network processes after the page loaded: the shipped build against the
  bare window, and against the builds without the tray and without the shortcut;
- what one more window of the same site adds: the multi-window bench build (a second launch)
  against the bare window (SIGUSR1) opening it as the program does, in the first window's web
  process (`--related`), both 900x640 with the program's renderer; and the engine's sharing on its
  own: that bare window against one with a web process of its own, as WebKit comes. The notes say
  how many web processes each then has.

Prints one JSON line per measure, {"measure", "unit", "ours": [...], "bare": [...]}; bench/run
makes the table. Programs come from SELO_BENCH_BIN (or --bin-dir).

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
# The shipped configuration's window: 1200x780, at least 1000x800.
SHIPPED_SIZE = "1200x800"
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


def web_processes(pid):
    count = 0
    for member in descendants(pid):
        try:
            with open(f"/proc/{member}/comm") as comm:
                count += comm.read().startswith("WebKitWebProces")
        except OSError:
            pass
    return count


def memory_round(session, marks, watch, argv, more_window=None):
    """Memory after the load and, with more_window, what one more window adds once it loaded too."""
    marks.drain()
    pid, _, _ = start(session, watch, argv)
    try:
        marks.next()
        time.sleep(SETTLE_SECONDS)
        one = memory_mib(pid)
        if more_window is None:
            return one
        alone = web_processes(pid)
        more_window(pid)
        marks.next()
        time.sleep(SETTLE_SECONDS)
        two = memory_mib(pid)
        return {"pss": two["pss"] - one["pss"], "uss": two["uss"] - one["uss"],
                "web_processes": (alone, web_processes(pid))}
    finally:
        stop(pid)


def add_bin_dir_option(parser):
    parser.add_argument("--bin-dir", default=os.environ.get("SELO_BENCH_BIN",
                                                            os.path.join(ROOT, "build-bench", "bench-bin")))


def bench_program(bin_dir, name):
    """The path of a bench program in bin_dir; ends the bench if it is missing."""
    path = os.path.join(bin_dir, name)
    if not os.access(path, os.X_OK):
        sys.exit(f"no program at {path}: build it first (bench/run does)")
    return path


def programs(bin_dir):
    """The bridge bench build, the bare window and the map watcher in bin_dir."""
    return [bench_program(bin_dir, name) for name in ("selo-bench-bridge", "bare_webview", "map_watch")]


def in_turns(rounds, sides, measure):
    """measure(side) for every side, `rounds` times, the order reversed every other round; gives
    {side: [results]}."""
    results = {side: [] for side in sides}
    for index in range(rounds):
        for side in sides if index % 2 == 0 else list(reversed(sides)):
            results[side].append(measure(side))
    return results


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
    bare, watch = (bench_program(args.bin_dir, name) for name in ("bare_webview", "map_watch"))
    shipped = [bench_program(args.bin_dir, f"selo-bench-{name}")
               for name in ("shipped", "shipped-no-tray", "shipped-no-shortcut")]
    windows = bench_program(args.bin_dir, "selo-bench-bridge")

    bare_like = [bare, PAGE, "--show-after", str(DESIGNED_SHOW_DELAY_MS), "--size", SHIPPED_SIZE]
    timed = {"shipped": [shipped[0]], "no_tray": [shipped[1]], "no_shortcut": [shipped[2]],
             "bare": [*bare_like, "--program-renderer"], "bare_as_webkit_comes": bare_like}
    with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        tray = session.start_status_notifier_watcher()
        serve_bench_page(site)
        marks = Marks(site)
        # One unmeasured start of each fills the disk cache and the programs' data folders; the
        # shipped build's icon must then be in the tray host.
        for argv in timed.values():
            memory_round(session, marks, watch, argv)
        if not any(entry["event"] == "registered" for entry in tray.recording.entries()):
            sys.exit("the shipped build's tray icon never registered with the tray host")
        # Starts ended at the load, so that many rounds fit; the memory after letting the
        # processes settle.
        timings = in_turns(args.rounds, list(timed),
                           lambda side: timing_round(session, marks, watch, timed[side]))
        memory = in_turns(args.memory_rounds, ["shipped", "no_tray", "no_shortcut", "bare"],
                          lambda side: memory_round(session, marks, watch, timed[side]))
        window_sides = {
            "ours": ([windows], lambda pid: subprocess.run([windows], env=session.env, timeout=60, check=True)),
            "bare": ([bare, PAGE, "--program-renderer", "--related"], lambda pid: os.kill(pid, signal.SIGUSR1)),
            "bare_own_process": ([bare, PAGE, "--program-renderer"], lambda pid: os.kill(pid, signal.SIGUSR1)),
        }
        window = in_turns(args.memory_rounds, list(window_sides),
                          lambda side: memory_round(session, marks, watch, *window_sides[side]))
    for side, rounds in window.items():
        print(f"web processes with one window and with two, {side}: {[r['web_processes'] for r in rounds]}")

    def row(measure, unit, results, key, ours, bare):
        print(json.dumps({"measure": measure, "unit": unit,
                          "ours": [round(r[key], 2) for r in results[ours]],
                          "bare": [round(r[key], 2) for r in results[bare]]}))

    like = f"bare: shown {DESIGNED_SHOW_DELAY_MS} ms after building it, same size, program's renderer"
    row(f"exec -> window mapped, shipped build ({like})", "ms", timings, "mapped", "shipped", "bare")
    row(f"exec -> DOMContentLoaded, shipped build ({like})", "ms", timings, "loaded", "shipped", "bare")
    for side, what in (("no_tray", "tray"), ("no_shortcut", "activation shortcut")):
        for key, event in (("mapped", "window mapped"), ("loaded", "DOMContentLoaded")):
            row(f"{what}: exec -> {event} (bare: the shipped build without the {what})", "ms", timings,
                key, "shipped", side)
    for key, event in (("mapped", "window mapped"), ("loaded", "DOMContentLoaded")):
        row(f"renderer: exec -> {event}, bare window with the program's choice (bare: as WebKit comes)",
            "ms", timings, key, "bare", "bare_as_webkit_comes")
    for key, name in (("pss", "PSS"), ("uss", "USS (private pages)")):
        row(f"total {name} after load, all processes, shipped build (bare: same size, program's renderer)",
            "MiB", memory, key, "shipped", "bare")
        for side, what in (("no_tray", "tray"), ("no_shortcut", "activation shortcut")):
            row(f"{what}: total {name} after load (bare: the shipped build without the {what})", "MiB",
                memory, key, "shipped", side)
        row(f"{name} one more window of the same site adds (bare: one more bare window in the first one's "
            "web process, program's renderer)", "MiB", window, key, "ours", "bare")
        row(f"sharing: {name} one more bare window in the first one's web process adds (bare: one with a "
            "web process of its own, as WebKit comes)", "MiB", window, key, "bare", "bare_own_process")


if __name__ == "__main__":
    main()
