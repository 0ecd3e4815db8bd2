#!/usr/bin/python3
"""The link decision with the configured pattern of internal addresses, for bench/run:
- the matcher alone: the build's url_pattern_bench (RE2 on 2,048-character addresses, hostile and
  ordinary patterns, against a search for a plain word in the same addresses);
- the whole decision in the page: selo-bench-routing, whose configured pattern
  ^https://(.*)\\.(.*)\\.(.*)\\.example\\.com/ a backtracking engine takes about a second over on a
  2,048-character address of a thousand dots, decides that address and the longest address of the
  page's own site in its page (the page script's question, the program's answer), against the same
  decision on a short address in the same run.
Prints JSON rows; nothing here judges them.

    /usr/bin/python3 bench/routing_bench.py [--build ../build-bench] [--rounds 20]
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from harness.app import App  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402

# Milliseconds per decision, one sample per batch of 50 (performance.now() steps by 1 ms here).
DECIDE = """
    const { isInternalUrl } = window.__selo.internalUrls;
    const site = location.origin + '/basic.html?';
    const addresses = {
      dotted: ('https://' + 'a.'.repeat(1024)).slice(0, 2048),
      longest: site + 'a'.repeat(2048 - site.length),
      short: site,
    };
    const samples = {};
    for (const [name, address] of Object.entries(addresses)) {
      samples[name] = [];
      for (let round = 0; round < ROUNDS; round += 1) {
        const start = performance.now();
        for (let i = 0; i < 50; i += 1) isInternalUrl(address);
        samples[name].push((performance.now() - start) / 50);
      }
    }
    return samples;"""


def matcher_rows(build, rounds):
    binary = os.path.join(build, "bench", "url_pattern_bench")
    result = subprocess.run([binary, "--rounds", str(rounds * 10)], capture_output=True, text=True,
                            check=True)
    return result.stdout


def page_rows(program, rounds):
    with Session() as session, FixtureSite() as site:
        page = PageDriver(site)
        with App(session, program):
            page.wait_ready(timeout=60, href_contains="basic.html")
            samples = page.run(DECIDE.replace("ROUNDS", str(rounds)))
    for name, label in (("dotted", "a thousand dots"), ("longest", "the site's own")):
        print(json.dumps({
            "measure": f"link decision in the page, 2,048-char address of {label}, hostile pattern "
                       "(bare: a 35-char address)",
            "unit": "ms", "ours": samples[name], "bare": samples["short"]}))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.environ.get("SELO_BENCH_BUILD",
                                                          os.path.join(os.path.dirname(HERE), "build-bench")))
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    print(f"load average before: {os.getloadavg()}", file=sys.stderr)
    sys.stdout.write(matcher_rows(args.build, args.rounds))
    page_rows(os.path.join(args.build, "bench-bin", "selo-bench-routing"), args.rounds)
    print(f"load average after: {os.getloadavg()}", file=sys.stderr)


if __name__ == "__main__":
    main()
