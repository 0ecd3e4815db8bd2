"""Running script inside fixture pages: the one way a test gets data out of a page. A page that
loads /driver.js from the fixture site announces every load; `run` sends script to the targeted
page (the one that announced itself last, or the one chosen with `use`) and gives back what the
script returned."""
import itertools
import json
import os
import queue
import threading

from .wait import wait_for

_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_driver.js")


class PageError(AssertionError):
    """The script threw in the page."""


class PageDriver:
    def __init__(self, site):
        self.load = None
        self.href = None
        self._announced = []   # every page load, oldest first: {"load", "href", "taken"}
        self._results = {}     # script id -> the page's answer
        self._scripts = {}     # load id -> queue of script for that page
        self._lock = threading.Lock()
        self._ids = itertools.count(1)
        with open(_SCRIPT, "rb") as f:
            self._script = f.read()
        site.routes["/driver.js"] = lambda handler: handler.send_body(
            200, self._script, "text/javascript", {"Cache-Control": "no-store"})
        site.routes["/driver/next"] = self._next
        site.post_routes["/driver/ready"] = self._on_ready
        site.post_routes["/driver/result"] = self._on_result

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

    def _on_ready(self, handler, body):
        with self._lock:
            self._announced.append({**json.loads(body), "taken": False})
        handler.send_body(204, b"", "text/plain")

    def _on_result(self, handler, body):
        result = json.loads(body)
        with self._lock:
            self._results[result["id"]] = result
        handler.send_body(204, b"", "text/plain")

    def pages(self):
        """The address of every page load announced so far, oldest first."""
        with self._lock:
            return [ready["href"] for ready in self._announced]

    def _take(self, href_contains):
        with self._lock:
            for ready in self._announced:
                if not ready["taken"] and href_contains in ready["href"]:
                    ready["taken"] = True
                    return {"load": ready["load"], "href": ready["href"]}
        return None

    def wait_ready(self, timeout=30, href_contains=""):
        """Waits for the oldest page load not waited for yet whose address contains
        `href_contains`, and targets it. Gives {"load", "href"}, which `use` takes."""
        ready = wait_for(f"a page load containing {href_contains!r} not waited for yet (last seen: every load)",
                         lambda: self._take(href_contains) or self.pages(),
                         lambda found: isinstance(found, dict), timeout)
        return self.use(ready)

    def use(self, ready):
        """Targets the page load `ready` (from wait_ready) with what is sent from now on."""
        self.load, self.href = ready["load"], ready["href"]
        return ready

    def send(self, code):
        """Sends script to the page without waiting: for script after which the page cannot answer."""
        if self.load is None:
            self.wait_ready()
        script_id = next(self._ids)
        self._queue_for(self.load).put({"id": script_id, "code": code})
        return script_id

    def _result(self, script_id):
        with self._lock:
            return self._results.pop(script_id, None)

    def run(self, code, timeout=30):
        """Runs `code` as the body of an async function in the page; gives its JSON result."""
        script_id = self.send(code)
        result = wait_for(f"the page {self.href} to answer:\n{code}\n", lambda: self._result(script_id),
                          timeout=timeout, interval=0.02)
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
        """Evaluates `expression` in the page until it is truthy; gives its value."""
        return wait_for(f"in {self.href}: {expression}", lambda: self.run(f"return ({expression});"),
                        timeout=timeout, interval=0.05)
