#!/usr/bin/python3
"""How soon the program's own page stands in for a page that fails to load, against a page that
loads, both measured the same way in the same run; and what a long run of failures leaves behind.

1. From the start page, the bench sends the page to an address where nothing listens (refused) or
   to a small page of the local site that is answered at once (baseline), and reads the window's
   title (xdotool, every few milliseconds) until it is the new page's: the load-error page's
   headline, or the small page's title. Both times carry the same reading overhead. The two do
   different work (a refused connection and the program's own page against a page that is
   fetched and drawn), so the table gives each as a row of its own, without a ratio.
2. A local server that takes every connection and closes it at once makes every load fail. The
   bench presses the load-error page's "Try again" (Return) until `--failures` connections have
   been closed that way, then prints the UI and web processes' RSS before and after, the time it
   took, and the history length before and once the page loads again (the failures should add
   one entry, the failed address's, however many there were).

    /usr/bin/python3 bench/load_error_bench.py --binary BUILD/bench-bin/selo-bench-browser \\
        [--rounds 20] [--failures 1000]
"""
import argparse
import json
import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from bridge_bench import load_average, median, memory_kib  # noqa: E402
from harness.app import App  # noqa: E402
from harness.desktop import press_keys  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.wait import wait_for  # noqa: E402

START = "https://127.0.0.1:18711/bench.html"
REFUSED_PORT = 18713
REFUSED_HEADLINE = "The site is not answering"
PAGE = b"<!doctype html><title>%s</title><script src='/driver.js'></script><p>%s</p>"


def default_binary():
    folder = os.environ.get("SELO_BENCH_BIN", os.path.join(os.path.dirname(HERE), "build", "bench-bin"))
    return os.path.join(folder, "selo-bench-browser")


def children(pid):
    out = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(pid)], capture_output=True, text=True).stdout
    return {int(line.split()[0]): line.split()[1] for line in out.splitlines() if line.strip()}


def memory(app):
    found = {"UI": memory_kib(app.process.pid)["VmRSS"]}
    for pid, name in children(app.process.pid).items():
        # The command name is cut to 15 characters.
        if name.startswith("WebKitWebProces"):
            found["web"] = found.get("web", 0) + memory_kib(pid)["VmRSS"]
    return found


class ClosingServer:
    """Takes every connection on the port and closes it at once, counting them."""

    def __init__(self, port):
        self.count = 0
        self.listener = socket.create_server(("127.0.0.1", port), backlog=64)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.count += 1
            connection.close()

    def close(self):
        # Closing alone leaves the port listening while the thread is blocked in accept(); shutting
        # it down wakes accept(), so the port is free for the site that takes it over next.
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()


def time_until_title(app, window, page, address, title):
    start = time.monotonic()
    page.send(f"location.href = {address!r};")
    while app.title(window) != title:
        if time.monotonic() - start > 20:
            raise AssertionError(f"no {title!r} after 20 s")
    return (time.monotonic() - start) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=default_binary(), help="a build of bench/configs/browser")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--failures", type=int, default=1000)
    args = parser.parse_args()
    print(f"load average at start: {load_average()}")
    with Session() as session, FixtureSite(http_port=18712, https_port=18711) as site:
        site.routes["/bench.html"] = lambda h: h.send_body(200, PAGE % (b"start", b"start"), "text/html")
        site.routes["/ok.html"] = lambda h: h.send_body(200, PAGE % (b"ok", b"ok"), "text/html")
        page = PageDriver(site)
        with App(session, args.binary) as app:
            page.wait_ready(href_contains="bench.html")
            window = app.wait_for_window()[0]
            failed, loaded = [], []
            for _ in range(args.rounds):
                failed.append(time_until_title(app, window, page, f"http://127.0.0.1:{REFUSED_PORT}/", REFUSED_HEADLINE))
                page.send(f"location.href = {START!r};")
                press_keys(session, window, "ctrl+shift+h")
                page.wait_ready(href_contains="bench.html")
                loaded.append(time_until_title(app, window, page, "/ok.html", "ok"))
                page.wait_ready(href_contains="ok.html")
                page.navigate(START)
            print(f"sent to title, median of {args.rounds}: load-error page {median(failed):.1f} ms "
                  f"(max {max(failed):.1f}), page that loads {median(loaded):.1f} ms "
                  f"(max {max(loaded):.1f}), ratio {median(failed) / median(loaded):.2f}")
            rows = [{"measure": "load-error page shown, from the navigation to its title", "unit": "ms",
                     "ours": failed, "bare": []},
                    {"measure": "a small page that loads, the same way (for reading the row above)", "unit": "ms",
                     "ours": loaded, "bare": []}]

            server = ClosingServer(REFUSED_PORT)
            history_before = page.run("return history.length;")
            before = memory(app)
            started = time.monotonic()
            page.send(f"location.href = 'http://127.0.0.1:{REFUSED_PORT}/';")
            # "The page could not be loaded", or "You are offline" in a network without a route.
            wait_for("the load-error page", lambda: app.title(window), lambda t: t != "start")
            checkpoint = args.failures // 4
            while server.count < args.failures and time.monotonic() - started < 600:
                session.run("xdotool", "key", "--delay", "4", "--repeat", "50", "Return")
                if server.count >= checkpoint:
                    now = memory(app)
                    print(f"  after {server.count} failures: "
                          + ", ".join(f"{key} {value / 1024:.1f} MiB" for key, value in now.items()))
                    checkpoint += args.failures // 4
            seconds = time.monotonic() - started
            failures = server.count
            server.close()
            time.sleep(2)
            after = memory(app)
            print(f"{failures} failed loads in {seconds:.1f} s; RSS before -> after: "
                  + ", ".join(f"{key} {before[key] / 1024:.1f} -> {after.get(key, 0) / 1024:.1f} MiB" for key in before))
            rows += [{"measure": f"{failures} failed loads: {key} RSS growth", "unit": "MiB",
                      "ours": [(after.get(key, 0) - before[key]) / 1024], "bare": []} for key in before]
            with FixtureSite(http_port=REFUSED_PORT, https_port=None) as back:
                back.routes["/"] = lambda h: h.send_body(200, PAGE % (b"back", b"back"), "text/html")
                back_page = PageDriver(back)
                press_keys(session, window, "Return")
                back_page.wait_ready()
                history_after = back_page.run("return history.length;")
                print(f"history length before the failures -> once the page loads again: "
                      f"{history_before} -> {history_after}")
    print(f"load average at end: {load_average()}")
    for row in rows:
        print(json.dumps(row), flush=True)


if __name__ == "__main__":
    main()
