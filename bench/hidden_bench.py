#!/usr/bin/python3
"""What the program spends while hidden in the tray, against the bare GTK window with a web view
(bare_webview: the same size, the program's renderer) minimised, both on the same page of a typical
site (site/typical.html: a clock ticking every second, a CSS animation, a long-poll request the
server holds for 10 s), in turns in one headless session with a stand-in tray host on its bus.

The program as it ships (selo-bench-shipped) is hidden by its window's close button; the bare
window is minimised by the window manager. After --settle seconds, over the next --seconds:
- the CPU time of the process and its web and network processes (the notes give each process's);
- how often the UI process was woken: its voluntary and involuntary context switches, of the main
  thread and of all its threads (the notes name the threads that woke);
then, --pss-after seconds after the window went away (the default takes them at the end of the
same time; 300 gives the five minutes), the PSS and USS of all processes.

Prints one JSON line per measure, {"measure", "unit", "ours": [...], "bare": [...]}; bench/run
makes the table. Programs come from SELO_BENCH_BIN (or --bin-dir).

    /usr/bin/python3 bench/hidden_bench.py [--bin-dir BUILD/bench-bin] [--rounds 2] [--seconds 60]
        [--pss-after 65]
"""
import argparse
import json
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from harness.app import App  # noqa: E402
from harness.desktop import net_wm_state  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.wait import wait_for  # noqa: E402
from render_bench import TICKS_PER_SECOND, cpu_seconds  # noqa: E402
from startup_bench import (PAGE, PORT, SHIPPED_SIZE, Marks, add_bin_dir_option, bench_program,  # noqa: E402
                           descendants, in_turns, memory_mib)

POLL_HOLD_SECONDS = 10


def cpu_by_process(pid):
    """{command name: CPU seconds so far} of the process and those below it."""
    found = {}
    for member in descendants(pid):
        try:
            with open(f"/proc/{member}/stat") as stat:
                head, _, rest = stat.read().rpartition(")")
        except OSError:
            continue
        fields = rest.split()
        name = head.partition("(")[2]
        found[name] = found.get(name, 0) + (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND
    return found


def wakeups(pid):
    """Context switches (voluntary and involuntary) of each thread of the process, by thread id,
    with the thread's name."""
    found = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            continue
        found[int(task)] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"])
                            + int(fields["nonvoluntary_ctxt_switches"]))
    return found


def woken_threads(pid, before, after):
    """{thread name: switches} over the time between the two readings, and the main thread's."""
    by_name = {}
    for task, (name, count) in after.items():
        grown = count - before.get(task, (name, 0))[1]
        if grown:
            by_name[name] = by_name.get(name, 0) + grown
    main = after[pid][1] - before[pid][1]
    return by_name, main


def hide(session, app, side):
    window = app.wait_for_window(timeout=60)[0]
    if side == "ours":
        # openbox closes the focused window on Alt+F4 as its close button does.
        session.run("xdotool", "windowactivate", "--sync", str(window))
        session.run("xdotool", "key", "alt+F4")
        wait_for("the window hidden", app.windows, lambda shown: not shown)
    else:
        session.run("xdotool", "windowminimize", "--sync", str(window))
        wait_for("the window minimised", lambda: net_wm_state(session, window),
                 lambda state: "_NET_WM_STATE_HIDDEN" in state)


def hidden_round(session, marks, argv, side, args):
    marks.drain()
    with App(session, argv[0], argv[1:]) as app:
        marks.next()
        pid = app.process.pid
        hide(session, app, side)
        hidden_at = time.monotonic()
        time.sleep(args.settle)
        cpu_before, each_before, woken_before = cpu_seconds(pid), cpu_by_process(pid), wakeups(pid)
        time.sleep(args.seconds)
        cpu_after, each_after, woken_after = cpu_seconds(pid), cpu_by_process(pid), wakeups(pid)
        time.sleep(max(0.0, hidden_at + args.pss_after - time.monotonic()))
        memory = memory_mib(pid)
        members = len(descendants(pid))
        app.running()
    by_name, main = woken_threads(pid, woken_before, woken_after)
    each = {name: round(seconds - each_before.get(name, 0), 2) for name, seconds in each_after.items()}
    print(f"{side}: {members} processes; CPU seconds in {args.seconds:g} s by process: {each}; UI process "
          f"threads woken: {dict(sorted(by_name.items(), key=lambda item: -item[1]))}", flush=True)
    return {"cpu": cpu_after - cpu_before, "main": main, "threads": sum(by_name.values()), **memory}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_bin_dir_option(parser)
    parser.add_argument("--rounds", type=int, default=2, help="starts of each")
    parser.add_argument("--settle", type=float, default=5, help="seconds hidden before measuring")
    parser.add_argument("--seconds", type=float, default=60, help="seconds over which CPU and wakeups are taken")
    parser.add_argument("--pss-after", type=float, default=65, help="seconds hidden before the memory is read")
    args = parser.parse_args()
    args.pss_after = max(args.pss_after, args.settle + args.seconds)
    sides = {"ours": [bench_program(args.bin_dir, "selo-bench-shipped")],
             "bare": [bench_program(args.bin_dir, "bare_webview"), PAGE, "--size", SHIPPED_SIZE,
                      "--program-renderer"]}
    with open(os.path.join(HERE, "site", "typical.html"), "rb") as page:
        body = page.read()
    released = threading.Event()

    def long_poll(handler):
        released.wait(POLL_HOLD_SECONDS)
        try:
            handler.send_body(200, b"nothing new", "text/plain", {"Cache-Control": "no-store"})
        except OSError:
            pass  # the page went away meanwhile

    with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        tray = session.start_status_notifier_watcher()
        # The shipped build's start page is the bench page's address; here that is the typical site.
        site.routes["/bench.html"] = lambda handler: handler.send_body(
            200, body, "text/html", {"Cache-Control": "no-store"})
        site.routes["/poll"] = long_poll
        marks = Marks(site, "/hidden-mark", bytes.decode)
        try:
            results = in_turns(args.rounds, list(sides),
                               lambda side: hidden_round(session, marks, sides[side], side, args))
        finally:
            released.set()
        if not any(entry["event"] == "registered" for entry in tray.recording.entries()):
            sys.exit("the shipped build's tray icon never registered with the tray host")

    like = "shipped build hidden by its close button (bare: minimised, same size, program's renderer)"
    for measure, unit, key in (
            (f"hidden {args.seconds:g} s: CPU time of all processes, {like}", "s", "cpu"),
            (f"hidden {args.seconds:g} s: UI process main thread woken, {like}", "wakeups", "main"),
            (f"hidden {args.seconds:g} s: UI process, all threads woken, {like}", "wakeups", "threads"),
            (f"total PSS after {args.pss_after:g} s hidden, {like}", "MiB", "pss"),
            (f"total USS after {args.pss_after:g} s hidden, {like}", "MiB", "uss")):
        print(json.dumps({"measure": measure, "unit": unit,
                          "ours": [round(r[key], 3) for r in results["ours"]],
                          "bare": [round(r[key], 3) for r in results["bare"]]}))


if __name__ == "__main__":
    main()
