#!/usr/bin/python3
"""Soak: many page calls of mixed kinds against one running program, checking that every call
settles exactly once with the answer its command gives, and watching the UI process's memory,
threads and open descriptors.

The calls, made from a page through window.__SHELL__.invoke with a few in flight at once:
path:basename (answered at once), no_such_command (an unknown command, rejected), http:fetch (an
operation the access list refuses), and every --download-every-th one a download_file of a small
file from the local site. Saved files are checked byte for byte and removed between batches.

Prints the UI process's resident size after the first --checkpoint calls and after the run, and its
thread and descriptor counts at idle before the run, right after it and --settle-seconds later.
Nothing here judges the numbers. Runs headless like bridge_bench.py (Xvfb, openbox, a private
session bus), against https 127.0.0.1:18711 and http 127.0.0.1:18712, with the program built from
bench/configs/bridge (target selo-bench-bridge):

    /usr/bin/python3 bench/soak.py --binary BUILD/bench-bin/selo-bench-bridge [--calls 100000]
"""
import argparse
import collections
import json
import os
import sys
import time

from bridge_bench import HERE, ORIGIN, default_binary, load_average, machine_note
from harness.app import App
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session

HTTP_PORT = 18712
FILE = bytes(range(256)) * 16  # 4 KiB


def process_figures(pid):
    """VmRSS in KiB, threads, and open descriptors of a process."""
    figures = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key == "VmRSS":
                figures["rss_kib"] = int(rest.split()[0])
            elif key == "Threads":
                figures["threads"] = int(rest)
    figures["fds"] = len(os.listdir(f"/proc/{pid}/fd"))
    names = collections.Counter()
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/comm") as comm:
            names[comm.read().strip()] += 1
    figures["thread_names"] = dict(names)
    return figures


def describe(figures):
    return (f"RSS {figures['rss_kib'] / 1024:.1f} MiB, {figures['threads']} threads, "
            f"{figures['fds']} descriptors")


class Soak:
    def __init__(self, args):
        self.args = args
        self.problems = []
        self.figures = {}

    def run(self):
        args = self.args
        if not os.access(args.binary, os.X_OK):
            sys.exit(f"no program at {args.binary}: build the target selo-bench-bridge "
                     f"and pass --binary or SELO_BENCH_BIN")
        print(f"machine: {machine_note()}; load average {load_average()}")
        with Session() as session, FixtureSite(http_port=HTTP_PORT, https_port=int(ORIGIN.rsplit(":", 1)[1])) as site:
            driver = PageDriver(site)
            with open(os.path.join(HERE, "site", "soak.html"), "rb") as f:
                page = f.read()
            # The bench build opens /bench.html: here that is the soak page.
            site.routes["/bench.html"] = lambda handler: handler.send_body(
                200, page, "text/html", {"Cache-Control": "no-store"})
            site.routes["/soak.bin"] = lambda handler: handler.send_body(200, FILE, "application/octet-stream")

            with App(session, args.binary) as app:
                app.wait_for_window(timeout=60)
                driver.wait_ready(timeout=60, href_contains="bench.html")
                pid = app.process.pid
                time.sleep(args.settle_seconds)
                self.figures["idle_before"] = process_figures(pid)
                print(f"idle before: {describe(self.figures['idle_before'])}")

                self.calls(driver, session, pid, site)
                if app.process.poll() is not None:
                    sys.exit(f"the program ended: {app.stderr()}")
                self.figures["right_after"] = process_figures(pid)
                time.sleep(args.settle_seconds)
                self.figures["settled"] = process_figures(pid)
                self.report()
        print(f"\nload average at the end: {load_average()}")
        if args.json:
            with open(args.json, "w") as out:
                json.dump({"figures": self.figures, "problems": self.problems}, out, indent=2)
        return 1 if self.problems else 0

    def calls(self, driver, session, pid, site):
        args = self.args
        file_url = f"http://127.0.0.1:{HTTP_PORT}/soak.bin"
        done = 0
        started = time.monotonic()
        while done < args.calls:
            count = min(args.batch, args.calls - done)
            result = driver.run(
                f"return await soak.run({done}, {count}, {args.in_flight}, {args.download_every}, "
                f"{json.dumps(file_url)}, {args.stall_seconds * 1000});",
                timeout=args.stall_seconds + 600)
            self.check_batch(done, count, result)
            self.check_downloads(session, done, count)
            while not site.requests.empty():
                site.requests.get()
            done += count
            figures = process_figures(pid)
            rate = count / (result["ms"] / 1000)
            print(f"  {done:7d} calls  {rate:6.0f} calls/s  {describe(figures)}  "
                  f"toasts in the page {result['toastsInPage']}", flush=True)
            if done >= args.checkpoint and "checkpoint" not in self.figures:
                self.figures["checkpoint"] = {"calls": done, **figures}
            if result["stalled"]:
                break
        self.figures["calls"] = done
        self.figures["seconds"] = time.monotonic() - started
        self.figures["bridge"] = result["bridge"]

    def check_batch(self, first, count, result):
        where = f"calls {first}..{first + count - 1}"
        if result["stalled"] or result["settled"] != count:
            self.problems.append(f"{where}: {result['settled']} of {count} settled; "
                                 f"still outstanding after {self.args.stall_seconds} s: {result['unsettled']}")
        if result["notOnce"]:
            self.problems.append(f"{where}: settled more than once: {result['notOnce']}")
        if result["wrong"]:
            self.problems.append(f"{where}: wrong answers: {result['wrong']}")
        bridge = result["bridge"]
        if bridge["unanswered"] or bridge["repeated"] or bridge["unasked"]:
            self.problems.append(f"{where}: bridge events: {bridge}")

    def check_downloads(self, session, first, count):
        """Every download of the batch is in Downloads with the served bytes, and nothing else is."""
        every = self.args.download_every
        expected = {f"soak-{i}.bin" for i in range(first, first + count)
                    if every > 0 and i % every == every - 1}
        present = set(os.listdir(session.downloads))
        if present != expected:
            self.problems.append(f"Downloads after calls {first}..{first + count - 1}: missing "
                                 f"{sorted(expected - present)[:10]}, unexpected {sorted(present - expected)[:10]}")
        for name in present:
            path = os.path.join(session.downloads, name)
            with open(path, "rb") as f:
                if name in expected and f.read() != FILE:
                    self.problems.append(f"{name} differs from the served file")
            os.remove(path)

    def report(self):
        f = self.figures
        print(f"\n{f['calls']} calls in {f['seconds']:.0f} s ({f['calls'] / f['seconds']:.0f} calls/s),"
              f" {self.args.in_flight} in flight, a download every {self.args.download_every}")
        print(f"bridge events seen by the page: {f['bridge']}")
        checkpoint = f.get("checkpoint")
        if checkpoint:
            grown = (f["settled"]["rss_kib"] - checkpoint["rss_kib"]) / 1024
            print(f"UI process RSS after {checkpoint['calls']} calls: {checkpoint['rss_kib'] / 1024:.1f} MiB;"
                  f" after the run: {f['right_after']['rss_kib'] / 1024:.1f} MiB;"
                  f" {self.args.settle_seconds:.0f} s later: {f['settled']['rss_kib'] / 1024:.1f} MiB"
                  f" ({grown:+.1f} MiB against the checkpoint)")
        for label, key in (("idle before", "idle_before"), ("right after", "right_after"),
                           (f"{self.args.settle_seconds:.0f} s after", "settled")):
            print(f"  {label:12s} threads {f[key]['threads']:3d}  descriptors {f[key]['fds']:3d}")
        before, after = (collections.Counter(f[key]["thread_names"]) for key in ("idle_before", "settled"))
        if before != after:
            print(f"  threads by name, {self.args.settle_seconds:.0f} s after against before: "
                  f"more {dict(after - before)}, fewer {dict(before - after)}")
        if self.problems:
            print(f"\n{len(self.problems)} problem(s):")
            for problem in self.problems:
                print(f"  {problem}")
        else:
            print("\nevery call settled once with the answer its command gives; every download was saved whole")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=default_binary(), help="the selo-bench-bridge program")
    parser.add_argument("--calls", type=int, default=100_000, help="page calls in all")
    parser.add_argument("--checkpoint", type=int, default=10_000, help="calls after which RSS is taken")
    parser.add_argument("--batch", type=int, default=5_000, help="calls per script sent to the page")
    parser.add_argument("--in-flight", type=int, default=16, help="calls outstanding at a time")
    parser.add_argument("--download-every", type=int, default=10, help="every n-th call downloads (0: none)")
    parser.add_argument("--stall-seconds", type=float, default=30, help="no call settling this long ends the run")
    parser.add_argument("--settle-seconds", type=float, default=8, help="idle time before and after the run")
    parser.add_argument("--json", help="also write every figure to this file")
    sys.exit(Soak(parser.parse_args()).run())


if __name__ == "__main__":
    main()
