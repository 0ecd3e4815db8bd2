#!/usr/bin/python3
"""What the unread count costs the program's UI process: a page that sets its badge 10,000 times a
second, and one that changes its title 1,000 times a second without a count, each against the same
page left idle for as long, in the same run. Prints the UI process's CPU (percent of one core, from
/proc/PID/stat) and the launcher entry signals per second a dock receives
(com.canonical.Unity.LauncherEntry Update, recorded on the private session bus).

    /usr/bin/python3 bench/badge_bench.py --binary BUILD/bench-bin/selo-bench-browser \\
        [--rounds 5] [--seconds 5]
"""
import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from bridge_bench import load_average, median  # noqa: E402
from harness.app import App  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402

PAGE = b"<!doctype html><title>start</title><script src='/driver.js'></script><p>badges</p>"
TICKS = os.sysconf("SC_CLK_TCK")

# Each runs for the given milliseconds in the page, in bursts every 10 ms.
LOADS = {
    "idle": "",
    "badge": "for (let i = 0; i < 100; i += 1) navigator.setAppBadge(++n);",
    "title": "for (let i = 0; i < 10; i += 1) document.title = 'Inbox ' + (++n);",
}
RUN = """
let n = 0;
const load = () => { %s };
const timer = setInterval(load, 10);
await new Promise((resolve) => setTimeout(resolve, %d));
clearInterval(timer);
return n;
"""


def default_binary():
    folder = os.environ.get("SELO_BENCH_BIN", os.path.join(os.path.dirname(HERE), "build", "bench-bin"))
    return os.path.join(folder, "selo-bench-browser")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    # utime and stime, the 14th and 15th fields of the whole line.
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(app, page, launcher, load, seconds):
    """The UI process's CPU in percent of a core while the page runs the load, the signals a second
    and how many times the page acted."""
    signals_before = len(launcher.entries())
    cpu_before, started = cpu_seconds(app.process.pid), time.monotonic()
    done = page.run(RUN % (LOADS[load], seconds * 1000), timeout=seconds + 60)
    elapsed = time.monotonic() - started
    cpu = (cpu_seconds(app.process.pid) - cpu_before) / elapsed * 100
    time.sleep(0.5)  # the last planned signal
    return cpu, (len(launcher.entries()) - signals_before) / elapsed, done / elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=default_binary(), help="a build of bench/configs/browser")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=5)
    args = parser.parse_args()
    print(f"load average at start: {load_average()}")
    with Session() as session, FixtureSite(http_port=18712, https_port=18711) as site:
        site.routes["/bench.html"] = lambda h: h.send_body(200, PAGE, "text/html")
        launcher = session.start_launcher_listener()
        page = PageDriver(site)
        with App(session, args.binary) as app:
            page.wait_ready(href_contains="bench.html")
            app.wait_for_window()
            results = {load: [] for load in LOADS}
            for _ in range(args.rounds):
                for load in LOADS:
                    results[load].append(measure(app, page, launcher, load, args.seconds))
                page.run("await navigator.clearAppBadge(); document.title = 'start'; return 0;")
            for load, values in results.items():
                print(f"{load}: CPU {median([v[0] for v in values]):.2f} % of a core, "
                      f"{median([v[1] for v in values]):.2f} signals/s, {median([v[2] for v in values]):,.0f} page acts/s")
            idle = [v[0] for v in results["idle"]]
            rows = [
                {"measure": "UI CPU, badge set 10,000/s (bare: idle page)", "unit": "% of a core",
                 "ours": [v[0] for v in results["badge"]], "bare": idle},
                {"measure": "launcher signals, badge set 10,000/s", "unit": "per s",
                 "ours": [v[1] for v in results["badge"]], "bare": []},
                {"measure": "UI CPU, title changed 1,000/s without a count, the window following it "
                            "(bare: idle page)",
                 "unit": "% of a core", "ours": [v[0] for v in results["title"]], "bare": idle},
            ]
            for row in rows:
                print(json.dumps(row))


if __name__ == "__main__":
    main()
