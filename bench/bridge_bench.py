#!/usr/bin/python3
"""The page bridge measured from a real page, each number next to a baseline taken in the same run:

1. round trip of calls that are answered at once, against the bare floor: the same page in a bare
   web view (bare_webview --bridge) whose isolated-world relay posts each call as a script message
   with reply that the native side answers at once, drawing with the program's choice of renderer
   (--program-renderer) so that only the bridge differs; taken in alternating batches, compared by
   the mean call of each batch (single calls are a few steps of the page's clock);
2. a page saving a large blob with download_file_by_binary, against JSON.stringify of the same
   arguments in the page; with the UI process's peak resident size before and after;
3. how long the GTK main loop is busy during (2), seen from a second window that sends a call every
   5 ms, against the same probe while nothing else happens.

Runs headless (Xvfb, openbox, a private session bus) against a local https site on 127.0.0.1:18711,
with a build of the program from bench/configs/bridge (target selo-bench-bridge). Prints numbers and
ratios; nothing here judges them. Each measure also goes out as one JSON line
({"measure", "unit", "ours": [...], "bare": [...]}) for the table of bench/run.

    /usr/bin/python3 bench/bridge_bench.py --binary BUILD/bench-bin/selo-bench-bridge
"""
import argparse
import hashlib
import json
import os
import platform
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import processes  # noqa: E402
from harness.app import App  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402

PORT = 18711
ORIGIN = f"https://127.0.0.1:{PORT}"
MIB = 1024 * 1024
FRAME_MS = 1000 / 60
# A cross-origin isolated page gets a finer performance.now() (1 ms otherwise).
ISOLATED = {"Cache-Control": "no-store", "Cross-Origin-Opener-Policy": "same-origin",
            "Cross-Origin-Embedder-Policy": "require-corp"}


def default_binary():
    folder = os.environ.get("SELO_BENCH_BIN")
    if folder:
        return os.path.join(folder, "selo-bench-bridge")
    return os.path.join(ROOT, "build", "bench-bin", "selo-bench-bridge")


def memory_kib(pid):
    """VmHWM (peak) and VmRSS of a process, in KiB."""
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                values[key] = int(rest.split()[0])
    return values


def quantile(sorted_values, q):
    if not sorted_values:
        return float("nan")
    return sorted_values[min(len(sorted_values) - 1, int(q * len(sorted_values)))]


def median(values):
    return quantile(sorted(values), 0.5)


def probe_summary(samples):
    rtts = sorted(sample[1] for sample in samples)
    return {
        "count": len(rtts),
        "median": quantile(rtts, 0.5),
        "p99": quantile(rtts, 0.99),
        "max": rtts[-1] if rtts else float("nan"),
        "over_frame": sum(1 for rtt in rtts if rtt > FRAME_MS),
        "timer_late_max": max((sample[2] for sample in samples), default=float("nan")),
    }


def overlapping(samples, start, end):
    """Probe calls that were in flight at some moment between start and end (absolute ms)."""
    return [s for s in samples if s[0] < end and s[0] + s[1] > start]


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MIB), b""):
            digest.update(block)
    return digest.hexdigest()


def machine_note():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    with open("/proc/meminfo") as info:
        total = int(info.readline().split()[1]) // (1024 * 1024)
    return f"{cpu}, {os.cpu_count()} CPUs, {total} GiB, {platform.system()} {platform.release()}"


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


class Bench:
    def __init__(self, args):
        self.args = args
        self.results = {}

    def run(self):
        args = self.args
        if not os.access(args.binary, os.X_OK):
            sys.exit(f"no program at {args.binary}: build the target selo-bench-bridge "
                     f"and pass --binary or SELO_BENCH_BIN")
        blob = random.Random(7).randbytes(args.size_mib * MIB)
        blob_digest = hashlib.sha256(blob).hexdigest()
        print(f"machine: {machine_note()}; load average {load_average()}")
        with Session() as session, FixtureSite(http_port=None, https_port=PORT) as site:
            driver = PageDriver(site)
            for page in ("bench.html", "probe.html"):
                with open(os.path.join(HERE, "site", page), "rb") as f:
                    body = f.read()
                site.routes["/" + page] = lambda handler, body=body: handler.send_body(
                    200, body, "text/html", ISOLATED)
            site.routes["/blob.bin"] = lambda handler: handler.send_body(200, blob, "application/octet-stream")

            self.round_trips(driver, session)

            with App(session, args.binary) as app:
                app.wait_for_window(timeout=60)
                driver.wait_ready(timeout=60, href_contains="bench.html")
                main = driver.load
                step = driver.run("return bench.clockStep();")
                print(f"page clock step (performance.now): {step * 1000:.1f} us")

                # The probe runs in a window of its own web process, or the main page's script work would
                # show up as main-loop delay: a second launch opens one on the start page, and the pages'
                # cross-origin isolation (ISOLATED) keeps the engine from running it in the main page's
                # process, as it would a further window of the site (and a popup) otherwise.
                subprocess.run([args.binary], env=session.env, check=True, timeout=60)
                driver.wait_ready(timeout=60, href_contains="bench.html")
                driver.navigate(ORIGIN + "/probe.html")
                probe = driver.load
                driver.load = main

                self.big_download(driver, main, probe, app, session, blob_digest, len(blob))
                if app.process.poll() is not None:
                    sys.exit(f"the program ended: {app.stderr()}")
        print(f"\nload average at the end: {load_average()} (other work on the machine shows as noise)")
        if args.json:
            with open(args.json, "w") as out:
                json.dump(self.results, out, indent=2)

    # 1. Calls answered at once, against the bare relay in a bare web view, in alternating batches,
    # over several fresh launches of both programs: batches of one launch are not independent (where
    # the processes land moves a whole launch's calls by several per cent).
    def round_trips(self, driver, session):
        args = self.args
        batch = 50
        pairs_per_launch = max(1, args.calls // batch // args.launches)
        bare_program = os.path.join(os.path.dirname(os.path.abspath(args.binary)), "bare_webview")
        cases = [
            ("path:basename", {"path": "/a/b"}, "path:basename {path:\"/a/b\"} (resolves)"),
            ("no_such_command", {}, "no_such_command (rejects)"),
        ]
        # Single calls take a few steps of the page's clock (20 us here), so their medians move by a
        # whole step from run to run. The mean of a batch of sequential calls has a resolution of a
        # step over the batch size; the medians of the batch means are what is compared, and each
        # batch of ours is paired with the bare batch after it.
        seen = {cmd: {"ours": [], "floor": [], "ours_means": [], "floor_means": [], "outcome": None}
                for cmd, _, _ in cases}
        for _ in range(args.launches):
            with App(session, args.binary) as app:
                app.wait_for_window(timeout=60)
                main = driver.wait_ready(timeout=60, href_contains="bench.html")["load"]
                bare = subprocess.Popen([bare_program, ORIGIN + "/bench.html", "--bridge", "--program-renderer"],
                                        env=session.env)
                try:
                    relay = driver.wait_ready(timeout=60, href_contains="bench.html")["load"]
                    for cmd, call_args, _ in cases:
                        literal = f"{json.dumps(cmd)}, {json.dumps(call_args)}"
                        for load, function in ((main, "invokes"), (relay, "relayInvokes")):
                            driver.load = load
                            driver.run(f"await bench.{function}({literal}, {batch});")  # warm-up
                        for _ in range(pairs_per_launch):
                            for load, function, side in ((main, "invokes", "ours"), (relay, "relayInvokes", "floor")):
                                driver.load = load
                                measured = driver.run(f"return await bench.{function}({literal}, {batch});",
                                                      timeout=120)
                                seen[cmd][side].extend(measured["times"])
                                seen[cmd][side + "_means"].append(sum(measured["times"]) / len(measured["times"]))
                                if side == "ours":
                                    seen[cmd]["outcome"] = measured["outcome"]
                finally:
                    processes.stop(bare)
        print(f"\n1. invoke round trip, {args.launches} launches of both programs, {pairs_per_launch} pairs of"
              f" batches of {batch} sequential calls each per launch, https main window")
        self.results["round_trips"] = {}
        for cmd, _, title in cases:
            case = seen[cmd]
            ours, floor, ours_means, floor_means = case["ours"], case["floor"], case["ours_means"], case["floor_means"]
            pair_ratios = [o / b for o, b in zip(ours_means, floor_means)]
            ratio = median(ours_means) / median(floor_means)
            print(f"  {title}: answer {json.dumps(case['outcome'])}")
            print(f"    invoke      batch means: median {median(ours_means):.4f} ms;"
                  f" single calls: median {median(ours):.3f} ms   p95 {quantile(sorted(ours), 0.95):.3f} ms"
                  f"   max {max(ours):.3f} ms")
            print(f"    bare relay  batch means: median {median(floor_means):.4f} ms;"
                  f" single calls: median {median(floor):.3f} ms   p95 {quantile(sorted(floor), 0.95):.3f} ms"
                  f"   max {max(floor):.3f} ms")
            print(f"    ratio invoke/bare relay: of the batch means' medians {ratio:.3f},"
                  f" median of the paired batches' ratios {median(pair_ratios):.3f}")
            print(json.dumps({"measure": f"invoke round trip, {cmd}, mean of {batch} calls"
                                         " (bare: relay answered at once)",
                              "unit": "ms", "ours": ours_means, "bare": floor_means}))
            self.results["round_trips"][cmd] = {"invoke": ours, "bare": floor, "invoke_batch_means": ours_means,
                                                "bare_batch_means": floor_means, "ratio": ratio}

    # 2 and 3. A large blob saved from the page, with the probe window running alongside.
    def big_download(self, driver, main, probe, app, session, blob_digest, size):
        args = self.args
        pid = app.process.pid

        driver.load = probe
        driver.run("probe.start();")
        time.sleep(args.idle_seconds)
        idle = probe_summary(driver.run("return await probe.stop();", timeout=60))
        driver.load = main

        loaded = driver.run("return await bench.loadBlob('/blob.bin');", timeout=120)
        assert loaded == size, loaded
        before = memory_kib(pid)

        stringify = []
        chars = 0
        for _ in range(args.rounds):
            bare = driver.run("return bench.serialiseOnly('unused.bin');", timeout=300)
            stringify.append(bare["stringifyMs"])
            chars = bare["chars"]

        rounds = []
        for index in range(args.rounds):
            name = f"bench-{index}.bin"
            driver.load = probe
            driver.run("probe.start();")
            driver.load = main
            outcome = driver.run(f"return await bench.download({json.dumps(name)});", timeout=600)
            driver.load = probe
            samples = driver.run("return await probe.stop();", timeout=60)
            driver.load = main
            if not outcome["outcome"]["ok"]:
                sys.exit(f"download_file_by_binary was refused: {outcome['outcome']['value']}")
            path = os.path.join(session.downloads, name)
            exact = os.path.exists(path) and os.path.getsize(path) == size and sha256(path) == blob_digest
            if not exact:
                sys.exit(f"{path} is missing or differs from the page's bytes: {os.listdir(session.downloads)}")
            os.remove(path)
            during = probe_summary(overlapping(samples, outcome["invokeStart"], outcome["invokeEnd"]))
            rounds.append({**outcome, "during": during, "memory_after": memory_kib(pid)})

        after = rounds[-1]["memory_after"]
        whole = median([r["wholeMs"] for r in rounds])
        bare_ms = median(stringify)
        print(f"\n2. download_file_by_binary of {size // MIB} MiB from the page "
              f"(message {chars / MIB:.0f} MiB of JSON text), {args.rounds} rounds, byte-exact in Downloads")
        for index, r in enumerate(rounds):
            print(f"  round {index + 1}: whole {r['wholeMs']:.0f} ms = Array.from {r['arrayFromMs']:.0f} ms"
                  f" + invoke until settled {r['invokeMs']:.0f} ms")
        print(f"  whole path (median)                          {whole:.0f} ms")
        print(f"  bare JSON.stringify of the same args (median) {bare_ms:.0f} ms")
        print(f"  ratio whole/bare: {whole / bare_ms:.1f}x")
        grown = (after["VmHWM"] - before["VmHWM"]) * 1024
        print(f"  UI process VmHWM before {before['VmHWM'] / 1024:.0f} MiB, after {after['VmHWM'] / 1024:.0f} MiB"
              f" (VmRSS now {after['VmRSS'] / 1024:.0f} MiB): peak grew {grown / MIB:.0f} MiB"
              f" = {grown / size:.1f} x the bytes = {grown / max(chars, 1):.2f} x the message text")

        worst_p99 = max(r["during"]["p99"] for r in rounds)
        worst_max = max(r["during"]["max"] for r in rounds)
        print(f"\n3. GTK main loop seen from a second window (no_such_command every 5 ms)")
        print(f"  idle            : {idle['count']:5d} calls  median {idle['median']:.2f} ms  "
              f"p99 {idle['p99']:.2f} ms  max {idle['max']:.2f} ms  over {FRAME_MS:.1f} ms: {idle['over_frame']}"
              f"  (probe page's own timer late by at most {idle['timer_late_max']:.1f} ms)")
        for index, r in enumerate(rounds):
            d = r["during"]
            print(f"  during round {index + 1}: {d['count']:5d} calls  median {d['median']:.2f} ms  "
                  f"p99 {d['p99']:.2f} ms  max {d['max']:.2f} ms  over {FRAME_MS:.1f} ms: {d['over_frame']}"
                  f"  (probe page's own timer late by at most {d['timer_late_max']:.1f} ms)")
        print(f"  ratio during/idle (worst round): p99 {worst_p99 / idle['p99']:.1f}x, max {worst_max / idle['max']:.1f}x")

        print(json.dumps({"measure": f"{size // MIB} MiB as a number array, download_file_by_binary"
                                     " (bare: JSON.stringify of the same arguments)",
                          "unit": "ms", "ours": [r["wholeMs"] for r in rounds], "bare": stringify}))
        print(json.dumps({"measure": "longest main-loop wait seen by the probe during it (bare: idle)",
                          "unit": "ms", "ours": [r["during"]["max"] for r in rounds], "bare": [idle["max"]]}))
        print(json.dumps({"measure": "UI process peak growth during it, in copies of the bytes",
                          "unit": "x", "ours": [grown / size], "bare": []}))

        self.results["download"] = {
            "size": size, "chars": chars, "stringify_ms": stringify, "rounds": rounds,
            "memory_before": before, "idle": idle,
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=default_binary(), help="the selo-bench-bridge program")
    parser.add_argument("--calls", type=int, default=3200, help="sequential calls per round-trip case")
    parser.add_argument("--launches", type=int, default=16, help="fresh launches of both programs the calls are spread over")
    parser.add_argument("--size-mib", type=int, default=64, help="size of the blob the page saves")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the large download")
    parser.add_argument("--idle-seconds", type=float, default=2.0, help="how long the probe runs idle")
    parser.add_argument("--json", help="also write every number to this file")
    Bench(parser.parse_args()).run()


if __name__ == "__main__":
    main()
