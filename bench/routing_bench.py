#!/usr/bin/python3
"""The link decision with the configured pattern of internal addresses, for bench/run: runs the
build's url_pattern_bench (RE2 on 2,048-character addresses, hostile and ordinary patterns, against
a search for a plain word in the same addresses), whose JSON rows bench/run collects.

    /usr/bin/python3 bench/routing_bench.py [--build ../build-bench] [--rounds 200]
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.environ.get("SELO_BENCH_BUILD",
                                                          os.path.join(os.path.dirname(HERE), "build-bench")))
    parser.add_argument("--rounds", default="200")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "url_pattern_bench")
    if not os.path.exists(binary):
        sys.exit(f"no {binary}: build the target url_pattern_bench first")
    print(f"load average before: {os.getloadavg()}", file=sys.stderr)
    result = subprocess.run([binary, "--rounds", args.rounds], capture_output=True, text=True)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    print(f"load average after: {os.getloadavg()}", file=sys.stderr)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
