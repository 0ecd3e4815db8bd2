#!/usr/bin/python3
"""64 MiB from a page to a file in Downloads, against the floor measured in the same run.

Ours: the page hands a 64 MiB Blob to download_file_by_binary through the program's bridge (a build
from bench/configs/bridge, target selo-bench-bridge). Bare: a bare GTK window with a web view
(bare_page_bytes) whose page posts the same Blob's bytes to a URI scheme that writes them to a file.
Both are timed in the page, from the call until its answer; each file is checked byte for byte.
The runs alternate, each sample in a fresh process. Also measured for ours: the longest round trip
of a probe window calling the program every 5 ms during the transfer (how long the GTK main loop
was busy at most; the notes also give the longest one while nothing else goes on), and for both the
growth of the UI process's peak resident size (VmHWM).

Headless (Xvfb, openbox, a private session bus), against a local https site on 127.0.0.1:18711.
Prints one JSON object per measure on stdout and notes on stderr; nothing here judges the numbers.

    /usr/bin/python3 bench/page_bytes_bench.py --binary BUILD/bench-bin/selo-bench-bridge \\
        --bare BUILD/bench-bin/bare_page_bytes
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from bridge_bench import ISOLATED, PORT, load_average, memory_kib, overlapping, sha256  # noqa: E402
from harness import processes  # noqa: E402
from harness.app import App  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402

ORIGIN = f"https://127.0.0.1:{PORT}"
MIB = 1024 * 1024


def expected_digest(mib):
    """The SHA-256 of what bytes.make(mib) builds in the page."""
    piece = bytearray(((i * 2654435761) & 0xFFFFFFFF) >> 24 for i in range(MIB))
    digest = hashlib.sha256()
    for index in range(mib):
        piece[0] = index & 0xFF
        digest.update(piece)
    return digest.hexdigest()


def note(text):
    print(text, file=sys.stderr, flush=True)


class Bench:
    def __init__(self, args, session, driver):
        self.args = args
        self.session = session
        self.driver = driver
        self.digest = expected_digest(args.size_mib)
        self.results = {"ours": [], "bare": [], "stall": [], "growth_ours": [], "growth_bare": [],
                        "idle": []}

    def check_file(self, name):
        path = os.path.join(self.session.downloads, name)
        if not os.path.exists(path) or sha256(path) != self.digest:
            sys.exit(f"{path} is missing or differs from the page's bytes: {os.listdir(self.session.downloads)}")
        os.remove(path)

    def ours(self, index):
        driver, binary = self.driver, self.args.binary
        with App(self.session, binary) as app:
            app.wait_for_window(timeout=60)
            main = driver.wait_ready(timeout=60, href_contains="bench.html")
            # The probe runs in a window of its own web process: a second launch opens one, which the
            # pages' cross-origin isolation keeps out of the main page's process.
            subprocess.run([binary], env=self.session.env, check=True, timeout=60)
            driver.wait_ready(timeout=60, href_contains="bench.html")
            probe = driver.navigate(ORIGIN + "/probe.html")
            driver.use(main)
            driver.run(f"return bytes.make({self.args.size_mib});", timeout=120)
            before = memory_kib(app.process.pid)["VmHWM"]
            # The probe on its own first: what the machine alone costs it.
            driver.use(probe)
            driver.run("probe.start();")
            time.sleep(0.7)
            idle = max((sample[1] for sample in driver.run("return await probe.stop();", timeout=60)),
                       default=float("nan"))
            driver.run("probe.start();")
            driver.use(main)
            name = f"ours-{index}.bin"
            timing = driver.run(f"return await bytes.ours({json.dumps(name)});", timeout=600)
            driver.use(probe)
            samples = driver.run("return await probe.stop();", timeout=60)
            after = memory_kib(app.process.pid)["VmHWM"]
            if app.process.poll() is not None:
                sys.exit(f"the program ended: {app.stderr()}")
        self.check_file(name)
        during = overlapping(samples, timing["start"], timing["end"])
        stall = max((sample[1] for sample in during), default=float("nan"))
        growth = (after - before) / 1024
        self.results["ours"].append(timing["ms"] / 1000)
        self.results["stall"].append(stall)
        self.results["growth_ours"].append(growth)
        self.results["idle"].append(idle)
        note(f"  ours {index + 1}: {timing['ms']:.0f} ms, longest probe round trip {stall:.1f} ms"
             f" ({len(during)} calls; {idle:.1f} ms with nothing else going on), UI peak +{growth:.0f} MiB")

    def bare(self, index):
        driver = self.driver
        process = subprocess.Popen([self.args.bare, ORIGIN + "/bench.html", self.session.downloads],
                                   env=self.session.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            driver.wait_ready(timeout=60, href_contains="bench.html")
            driver.run(f"return bytes.make({self.args.size_mib});", timeout=120)
            before = memory_kib(process.pid)["VmHWM"]
            name = f"bare-{index}.bin"
            timing = driver.run(f"return await bytes.bare({json.dumps(name)});", timeout=600)
            after = memory_kib(process.pid)["VmHWM"]
        finally:
            processes.stop(process)
        self.check_file(name)
        growth = (after - before) / 1024
        self.results["bare"].append(timing["ms"] / 1000)
        self.results["growth_bare"].append(growth)
        note(f"  bare {index + 1}: {timing['ms']:.0f} ms, UI peak +{growth:.0f} MiB")

    def run(self):
        for index in range(self.args.samples):
            # Alternating which goes first keeps a trend on the machine from favouring one side.
            runs = (self.bare, self.ours) if index % 2 == 0 else (self.ours, self.bare)
            for run in runs:
                run(index)
        mib = self.args.size_mib
        r = self.results
        return [
            {"measure": f"{mib} MiB from the page", "unit": "s", "ours": r["ours"], "bare": r["bare"]},
            {"measure": f"{mib} MiB: main-loop stall", "unit": "ms", "ours": r["stall"], "bare": []},
            {"measure": f"{mib} MiB: UI peak growth", "unit": "MiB", "ours": r["growth_ours"],
             "bare": r["growth_bare"]},
        ]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    programs = os.environ.get("SELO_BENCH_BIN", os.path.join(os.path.dirname(HERE), "build", "bench-bin"))
    parser.add_argument("--binary", default=os.path.join(programs, "selo-bench-bridge"),
                        help="the selo-bench-bridge program")
    parser.add_argument("--bare", default=os.path.join(programs, "bare_page_bytes"), help="the bare_page_bytes program")
    parser.add_argument("--size-mib", type=int, default=64, help="size of the Blob the page saves")
    parser.add_argument("--samples", type=int, default=5, help="samples of each")
    args = parser.parse_args()
    for program in (args.binary, args.bare):
        if not os.access(program, os.X_OK):
            sys.exit(f"no program at {program}: build the targets selo-bench-bridge and bare_page_bytes")
    note(f"load average at the start: {load_average()}")
    with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
        pages = {"/bench.html": "bytes.html", "/probe.html": "probe.html"}
        for route, page in pages.items():
            with open(os.path.join(HERE, "site", page), "rb") as f:
                body = f.read()
            site.routes[route] = lambda handler, body=body: handler.send_body(200, body, "text/html", ISOLATED)
        lines = Bench(args, session, PageDriver(site)).run()
    note(f"load average at the end: {load_average()}")
    for line in lines:
        print(json.dumps(line), flush=True)


if __name__ == "__main__":
    main()
