#!/usr/bin/python3
"""What the page scripts add to a page's DOMContentLoaded, against the same page with the scripts
switched off in the same run: the page is loaded as the top-level document (with the page scripts)
and, inside it, in a frame (frames get none of them) as large as the window's page area, so that
both documents lay out the same elements in a viewport of the same size.

From the page's navigation timing and marks of its own listeners:
- the DOMContentLoaded dispatch (its start to its end), top-level page against the frame;
- the page scripts' document listeners (page events, notification override, theme
  observer), which run before the page's own document listener;
- the style sheet listener of site_style.js, the one window listener before the page's own;
- the style and layout of the whole page forced right after them (with the content sheet in the
  top-level page).

Served cross-origin isolated, so that performance.now() steps finely. The page has 3,000 elements with class names and 1,000 links. Runs headless against a local https
site; prints medians over the rounds and ratios, and each measure as a JSON line for bench/run;
nothing here judges them.

    /usr/bin/python3 bench/page_load_bench.py --binary BUILD/bench-bin/selo-bench-bridge [--rounds 20]
"""
import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from bridge_bench import ISOLATED, default_binary, load_average, median  # noqa: E402
from harness.app import App  # noqa: E402
from harness.page_driver import PageDriver  # noqa: E402
from harness.server import FixtureSite  # noqa: E402
from harness.session import Session  # noqa: E402

MARKS = """
<script>
  window.marks = {};
  document.addEventListener('DOMContentLoaded', () => { marks.documentListenersDone = performance.now(); });
  window.addEventListener('DOMContentLoaded', () => {
    marks.windowListenersDone = performance.now();
    // Style and layout of the whole page, with whatever sheets the page has by now.
    document.body.getBoundingClientRect();
    marks.laidOut = performance.now();
  });
  if (window === top) document.write('<script src="/driver.js"><\\/script>');
</script>"""

READ_MARKS = """
    const read = (win) => {
      const navigation = win.performance.getEntriesByType('navigation')[0];
      const start = navigation.domContentLoadedEventStart;
      return { dispatch: navigation.domContentLoadedEventEnd - start,
               documentListeners: win.marks.documentListenersDone - start,
               sheetListener: win.marks.windowListenersDone - win.marks.documentListenersDone,
               layout: win.marks.laidOut - win.marks.windowListenersDone };
    };
    const frame = document.querySelector('iframe').contentWindow;
    while (!marks.laidOut || !frame.marks || !frame.marks.laidOut) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return { page: read(window), frame: read(frame) };"""


def page_body(in_frame):
    parts = ["<!doctype html><html><head><meta charset='utf-8'><title>load</title>", MARKS, "</head><body>"]
    if not in_frame:
        parts.append("<iframe src='/frame.html' style='display: block; border: 0; width: 100vw; height: 100vh'>"
                     "</iframe>")
    for i in range(3000):
        parts.append(f"<div class='card c{i % 50} lang-{i % 7}' id='e{i}'><span class='t'>item {i}</span></div>")
    for i in range(1000):
        parts.append(f"<a href='/jobs/{i}' class='link'>job {i}</a>")
    parts.append("</body></html>")
    return "".join(parts).encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=default_binary(), help="a build of the program")
    parser.add_argument("--start", default="bench.html", help="the start page of that build's configuration")
    parser.add_argument("--port", type=int, default=18711, help="the https port of that start page")
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    top, framed = page_body(False), page_body(True)
    print(f"load average at start: {load_average()}")
    samples = []
    with Session() as session, FixtureSite(https_port=args.port) as site:
        site.routes[f"/{args.start}"] = lambda handler: handler.send_body(200, top, "text/html", ISOLATED)
        site.routes["/frame.html"] = lambda handler: handler.send_body(200, framed, "text/html", ISOLATED)
        page = PageDriver(site)
        with App(session, args.binary) as app:
            page.wait_ready(timeout=60)
            for round_ in range(args.rounds):
                if round_ > 0:
                    page.reload()
                samples.append(page.run(READ_MARKS))
            app.stop()
    print(f"{args.rounds} loads; medians in ms, top-level page (page scripts) / frame (none) = ratio")
    for key, label in (("dispatch", "DOMContentLoaded dispatch"),
                       ("documentListeners", "document listeners before the page's own"),
                       ("sheetListener", "window listeners before the page's own (style sheets)"),
                       ("layout", "style and layout of the page right after")):
        ours = median([s["page"][key] for s in samples])
        bare = median([s["frame"][key] for s in samples])
        ratio = f"{ours / bare:.1f}x" if bare > 0 else "n/a (0 in the frame)"
        print(f"{label}: {ours:.2f} / {bare:.2f} = {ratio}")
        print(json.dumps({"measure": f"{label}, top-level page (bare: in a frame of the same size, without page scripts)",
                          "unit": "ms", "ours": [s["page"][key] for s in samples],
                          "bare": [s["frame"][key] for s in samples]}))
    print(f"load average at end: {load_average()}")


if __name__ == "__main__":
    main()
