#!/usr/bin/python3
"""Drawing cost of the program against the bare GTK window with a web view (bare_webview) drawing
with the program's choice of WebKit renderer and at the same size, started in turns in one headless
session on the same local page: a box that moves, turns and casts a
shadow at every animation frame (site/animation.html). Over five seconds after the page loaded:
the CPU time of the process and its web and network processes, and the frames the page drew.

Prints one JSON line per measure, {"measure", "unit", "ours": [...], "bare": [...]}; bench/run
makes the table. Programs come from SELO_BENCH_BIN (or --bin-dir): selo-bench-bridge, bare_webview
and map_watch.

    /usr/bin/python3 bench/render_bench.py [--bin-dir BUILD/bench-bin] [--rounds 4]
"""
import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, HERE)

from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402
from startup_bench import (PAGE, PORT, Marks, add_bin_dir_option, descendants, programs, start,  # noqa: E402
                           stop)

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system CPU time of the process and those below it."""
    ticks = 0
    for member in descendants(pid):
        try:
            with open(f"/proc/{member}/stat") as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            continue
        ticks += int(fields[11]) + int(fields[12])
    return ticks / TICKS_PER_SECOND


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_bin_dir_option(parser)
    parser.add_argument("--rounds", type=int, default=4, help="starts of each")
    args = parser.parse_args()
    ours, bare, watch = programs(args.bin_dir)

    results = {"ours": [], "bare": []}
    with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        PageDriver(site)
        with open(os.path.join(HERE, "site", "animation.html"), "rb") as page:
            body = page.read()
        # The program's bench configuration starts on the bench page; here that address is the
        # animation.
        site.routes["/bench.html"] = lambda handler: handler.send_body(
            200, body, "text/html", {"Cache-Control": "no-store"})
        marks = Marks(site, "/render-mark", bytes.decode)
        sides = {"ours": [ours], "bare": [bare, PAGE, "--program-renderer"]}
        for index in range(args.rounds):
            for side in ("ours", "bare") if index % 2 == 0 else ("bare", "ours"):
                marks.drain()
                pid, _, _ = start(session, watch, sides[side])
                try:
                    if marks.next() != "start":
                        sys.exit("the animation page did not report its start")
                    before = cpu_seconds(pid)
                    frames = int(marks.next())
                    results[side].append({"cpu": cpu_seconds(pid) - before, "frames": frames})
                finally:
                    stop(pid)
                time.sleep(0.5)

    like = "(bare: program's renderer)"
    for measure, unit, key in ((f"CSS animation, 5 s: CPU time of all processes {like}", "s", "cpu"),
                               (f"CSS animation, 5 s: frames drawn {like}", "frames", "frames")):
        print(json.dumps({"measure": measure, "unit": unit,
                          "ours": [round(r[key], 3) for r in results["ours"]],
                          "bare": [round(r[key], 3) for r in results["bare"]]}))


if __name__ == "__main__":
    main()
