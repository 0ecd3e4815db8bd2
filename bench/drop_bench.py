#!/usr/bin/python3
"""A drop of 1 GiB of files from another program, against reading the same files with `cat` in the
same run.

Ours: the program's bench build (bench/configs/bridge, target selo-bench-bridge) shows a page that
takes drops as an upload page does (bench/site/drop.html): the first file read whole, the others
streamed. A drag source of another program (the e2e harness's) drops 32 files of 32 MiB on it.
Measured, each sample in a fresh process:
1. from the release of the mouse until the page holds the first file's bytes (bare: `cat` of that
   file), and until it has read every file (bare: `cat` of them all); the release is taken when
   the harness's last xdotool call returns, a few ms late at most;
2. the growth of the UI process's peak resident size (VmHWM) over the drop, and of its resident
   size sampled every 20 ms (the peak may date from start-up);
3. the longest round trip of a probe window calling the program every 5 ms from the start of the
   drag until the page holds the first file, and until it has read everything (how long the GTK
   main loop was busy at most), against the same probe while nothing else goes on. After the
   release the UI process has no part in the reading; the notes give its CPU time then, against
   that of the probe alone, and how late the probe page's own timer fired.

Headless (Xvfb, openbox, a private session bus), against a local https site on 127.0.0.1:18711.
Prints one JSON object per measure on stdout and notes on stderr; nothing here judges the numbers.

    /usr/bin/python3 bench/drop_bench.py --binary BUILD/bench-bin/selo-bench-bridge
"""
import argparse
import json
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from bridge_bench import ISOLATED, PORT, load_average, memory_kib, overlapping  # noqa: E402
from harness import processes  # noqa: E402
from harness.app import App  # noqa: E402
from harness.desktop import drag  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.wait import wait_for  # noqa: E402

ORIGIN = f"https://127.0.0.1:{PORT}"
MIB = 1024 * 1024


def note(text):
    print(text, file=sys.stderr, flush=True)


def now_ms():
    return time.time() * 1000


def cpu_seconds(pid):
    """User and system time a process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def timed_cat(paths):
    started = time.perf_counter()
    subprocess.run(["cat", *paths], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - started) * 1000


class ResidentSampler:
    """The largest resident size (VmRSS, KiB) of a process, sampled every 20 ms while it runs: the
    peak (VmHWM) may have been set before the drop, at start-up."""

    def __init__(self, pid):
        self.pid = pid
        self.largest = memory_kib(pid)["VmRSS"]
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.sample)
        self.thread.start()

    def sample(self):
        while not self.stopped.wait(0.02):
            self.largest = max(self.largest, memory_kib(self.pid)["VmRSS"])

    def stop(self):
        self.stopped.set()
        self.thread.join()
        return self.largest


def make_files(folder, count, size_mib):
    os.makedirs(folder, exist_ok=True)
    block = os.urandom(MIB)
    paths = []
    for index in range(count):
        path = os.path.join(folder, f"part-{index:03}.bin")
        with open(path, "wb") as f:
            for _ in range(size_mib):
                f.write(block)
        paths.append(path)
    return paths


class Bench:
    def __init__(self, args, session, driver, paths):
        self.args = args
        self.session = session
        self.driver = driver
        self.paths = paths
        self.total = sum(os.path.getsize(path) for path in paths)
        measures = ("first", "all", "cat_first", "cat_all", "growth", "resident", "stall", "stall_drop", "idle")
        self.results = {key: [] for key in measures}

    def window_of(self, app, known):
        """The program's window that is not among `known`."""
        return wait_for("a new window", lambda: [w for w in app.windows() if w not in known],
                        until=bool, timeout=60)[0]

    def ours(self, index):
        driver, session = self.driver, self.session
        with App(session, self.args.binary) as app:
            main_window = app.wait_for_window(timeout=60)[0]
            main = driver.wait_ready(timeout=60, href_contains="bench.html")
            # The probe runs in a window of its own web process: a second launch opens one, which the
            # pages' cross-origin isolation keeps out of the main page's process.
            subprocess.run([self.args.binary], env=session.env, check=True, timeout=60)
            probe_window = self.window_of(app, [main_window])
            driver.wait_ready(timeout=60, href_contains="bench.html")
            probe = driver.navigate(ORIGIN + "/probe.html")
            # Side by side, right of the drag source in the top left corner.
            session.run("xdotool", "windowmove", str(main_window), "220", "0")
            session.run("xdotool", "windowmove", str(probe_window), "1130", "0")
            driver.use(probe)
            driver.run("probe.start();")
            idle_cpu = cpu_seconds(app.process.pid)
            time.sleep(0.7)
            idle_cpu = (cpu_seconds(app.process.pid) - idle_cpu) / 0.7
            idle = max((sample[1] for sample in driver.run("return await probe.stop();", timeout=60)),
                       default=float("nan"))
            before = memory_kib(app.process.pid)
            resident = ResidentSampler(app.process.pid)
            source = session.start_drag_source(*self.paths)
            try:
                source_window = int(wait_for("the drag source", lambda: session.run(
                    "xdotool", "search", "--onlyvisible", "--name", "^drag source$").stdout.split())[0])
                driver.run("probe.start();")
                started = now_ms()
                drag(session, source_window, main_window)
                released = now_ms()
                released_cpu = cpu_seconds(app.process.pid)
                driver.use(main)
                record = driver.wait_until("drops.length && drops[0].all && drops[0]", timeout=600)
                reading_cpu = (cpu_seconds(app.process.pid) - released_cpu) / ((now_ms() - released) / 1000)
                driver.use(probe)
                samples = driver.run("return await probe.stop();", timeout=60)
            finally:
                processes.stop(source)
            largest = resident.stop()
            after = memory_kib(app.process.pid)
            if app.process.poll() is not None:
                sys.exit(f"the program ended: {app.stderr()}")
        if record["count"] != len(self.paths) or record["bytes"] != self.total:
            sys.exit(f"the page got {record['count']} files, {record['bytes']} bytes; "
                     f"expected {len(self.paths)}, {self.total}")
        longest = lambda start, end: max((s[1] for s in overlapping(samples, start, end)), default=float("nan"))
        stall = longest(started, record["all"])
        r = self.results
        r["stall_drop"].append(longest(started, record["first"]))
        r["first"].append(record["first"] - released)
        r["all"].append((record["all"] - released) / 1000)
        r["growth"].append((after["VmHWM"] - before["VmHWM"]) / 1024)
        r["resident"].append((largest - before["VmRSS"]) / 1024)
        r["stall"].append(stall)
        r["idle"].append(idle)
        note(f"  ours {index + 1}: first file {r['first'][-1]:.0f} ms, all {r['all'][-1]:.2f} s after the release;"
             f" longest probe round trip {stall:.1f} ms (while dragging {longest(started, released):.1f},"
             f" until the first file {longest(released, record['first']):.1f}, while reading"
             f" {longest(record['first'], record['all']):.1f}; {idle:.1f} ms idle);"
             f" UI peak +{r['growth'][-1]:.1f} MiB, resident +{r['resident'][-1]:.1f} MiB at most;"
             f" the probe page's own timer up to {max((s[2] for s in samples), default=0):.1f} ms late;"
             f" UI process CPU {reading_cpu:.3f} s/s from the release on ({idle_cpu:.3f} s/s with the probe alone)")

    def bare(self, index):
        r = self.results
        r["cat_first"].append(timed_cat(self.paths[:1]))
        r["cat_all"].append(timed_cat(self.paths) / 1000)
        note(f"  cat {index + 1}: first file {r['cat_first'][-1]:.0f} ms, all {r['cat_all'][-1]:.2f} s")

    def run(self):
        for index in range(self.args.samples):
            # Alternating which goes first keeps a trend on the machine from favouring one side.
            runs = (self.bare, self.ours) if index % 2 == 0 else (self.ours, self.bare)
            for run in runs:
                run(index)
        r = self.results
        size = f"{self.total // MIB} MiB drop ({len(self.paths)} files)"
        return [
            {"measure": f"{size}: first File read whole in the page, from the release (bare: cat of that file)",
             "unit": "ms", "ours": r["first"], "bare": r["cat_first"]},
            {"measure": f"{size}: every file read in the page, from the release (bare: cat of them all)",
             "unit": "s", "ours": r["all"], "bare": r["cat_all"]},
            {"measure": f"{size}: UI process peak growth (VmHWM)", "unit": "MiB", "ours": r["growth"], "bare": []},
            {"measure": f"{size}: UI process resident growth, largest sample", "unit": "MiB", "ours": r["resident"],
             "bare": []},
            {"measure": f"{size}: longest main-loop wait seen by the probe, drag to first File read (bare: idle)",
             "unit": "ms", "ours": r["stall_drop"], "bare": r["idle"]},
            {"measure": f"{size}: longest main-loop wait seen by the probe, drag to every file read (bare: idle)",
             "unit": "ms", "ours": r["stall"], "bare": r["idle"]},
        ]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    programs = os.environ.get("SELO_BENCH_BIN", os.path.join(ROOT, "build", "bench-bin"))
    parser.add_argument("--binary", default=os.path.join(programs, "selo-bench-bridge"),
                        help="the selo-bench-bridge program")
    parser.add_argument("--files", type=int, default=32, help="how many files are dropped")
    parser.add_argument("--file-mib", type=int, default=32, help="the size of each")
    parser.add_argument("--samples", type=int, default=3, help="samples of each")
    args = parser.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"no program at {args.binary}: build the target selo-bench-bridge")
    note(f"load average at the start: {load_average()}")
    with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        pages = {"/bench.html": "drop.html", "/probe.html": "probe.html"}
        for route, page in pages.items():
            with open(os.path.join(HERE, "site", page), "rb") as f:
                body = f.read()
            site.routes[route] = lambda handler, body=body: handler.send_body(200, body, "text/html", ISOLATED)
        paths = make_files(os.path.join(session.home, "dropped"), args.files, args.file_mib)
        lines = Bench(args, session, PageDriver(site), paths).run()
    note(f"load average at the end: {load_average()}")
    for line in lines:
        print(json.dumps(line), flush=True)


if __name__ == "__main__":
    main()
