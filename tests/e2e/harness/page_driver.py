"""Running script inside fixture pages. A page that loads /driver.js announces every load; `run`
sends script to the page that announced itself last and gives back what it returned."""
import itertools
import json
import os
import queue
import threading
import time

_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_driver.js")


def _take(source, timeout, matches, failure):
    """The next item of the queue `source` for which `matches` holds; fails with `failure` when
    none comes within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            item = source.get(timeout=max(0.1, deadline - time.monotonic()))
        except queue.Empty:
            raise AssertionError(failure) from None
        if matches(item):
            return item


class PageError(AssertionError):
    """The script threw in the page."""


class PageDriver:
    def __init__(self, site):
        self.load = None
        self.href = None
        self._ready = queue.Queue()
        self._results = queue.Queue()
        self._scripts = {}
        self._lock = threading.Lock()
        self._ids = itertools.count(1)
        with open(_SCRIPT, "rb") as f:
            self._script = f.read()
        site.routes["/driver.js"] = lambda handler: handler.send_body(
            200, self._script, "text/javascript", {"Cache-Control": "no-store"})
        site.routes["/driver/next"] = self._next
        site.post_routes["/driver/ready"] = lambda handler, body: self._answer(handler, self._ready, body)
        site.post_routes["/driver/result"] = lambda handler, body: self._answer(handler, self._results, body)

    def _queue_for(self, load):
        with self._lock:
            return self._scripts.setdefault(load, queue.Queue())

    def _next(self, handler):
        load = handler.path.partition("load=")[2]
        try:
            script = self._queue_for(load).get(timeout=5)
        except queue.Empty:
            return handler.send_body(204, b"", "text/plain")
        handler.send_body(200, json.dumps(script).encode(), "application/json", {"Cache-Control": "no-store"})

    @staticmethod
    def _answer(handler, into, body):
        into.put(json.loads(body))
        handler.send_body(204, b"", "text/plain")

    def wait_ready(self, timeout=30, href_contains=""):
        """Waits for the next page load (whose address contains `href_contains`) and targets it."""
        ready = _take(self._ready, timeout, lambda ready: href_contains in ready["href"],
                      f"no page containing {href_contains!r} announced itself")
        self.load, self.href = ready["load"], ready["href"]
        return ready

    def send(self, code):
        """Sends script to the page without waiting: for script after which the page cannot answer."""
        if self.load is None:
            self.wait_ready()
        script_id = next(self._ids)
        self._queue_for(self.load).put({"id": script_id, "code": code})
        return script_id

    def run(self, code, timeout=30):
        """Runs `code` as the body of an async function in the page; gives its JSON result."""
        script_id = self.send(code)
        result = _take(self._results, timeout, lambda result: result["id"] == script_id,
                       f"the page did not answer within {timeout} s:\n{code}")
        if "error" in result:
            raise PageError(f"{result['error']}\nin:\n{code}")
        return result.get("value")

    # A page that leaves cannot answer: the script that makes it leave is only sent.
    def navigate(self, url, timeout=30):
        """Loads `url` and waits until that page announces itself."""
        self.send(f"location.href = {json.dumps(url)};")
        return self.wait_ready(timeout, href_contains=url)

    def reload(self, timeout=30):
        self.send("location.reload();")
        return self.wait_ready(timeout, href_contains=self.href)

    def wait_until(self, expression, timeout=20):
        """Waits in the page until `expression` is truthy; gives its value."""
        return self.run(f"""
            const deadline = performance.now() + {timeout * 1000};
            for (;;) {{
              const value = ({expression});
              if (value) return value;
              if (performance.now() > deadline) throw new Error('still false: ' + {json.dumps(expression)});
              await new Promise((resolve) => setTimeout(resolve, 50));
            }}""", timeout=timeout + 10)
