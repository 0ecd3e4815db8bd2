"""Bytes from the page as binary bodies: Blobs, ArrayBuffers and typed arrays in a call's arguments
reach the file as they are, uploads without a good ticket are refused whoever sends them, many
transfers run at once, and a window that closes mid-way leaves no file behind."""
import hashlib
import json
import os
import unittest

from harness.app import App, program
from harness.desktop import press_keys
from harness.page_driver import PageDriver
from harness.server import HTTPS, FixtureSite
from harness.session import Session
from harness.wait import wait_for

MAIN_PAGE = f"{HTTPS}/bridge.html"

# Builds the bytes 0, 1, ..., 255, 0, ... of length n in the page.
PATTERN_JS = "const pattern = (n) => Uint8Array.from({length: n}, (_, i) => i % 256);"


def pattern(n):
    return bytes(i % 256 for i in range(n))


class PageBytesTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session())
        self.site = self.enterContext(FixtureSite())
        self.page = PageDriver(self.site)
        self.app = self.enterContext(App(self.session, program("bridge")))
        self.main = self.page.wait_ready(href_contains=MAIN_PAGE)

    def tearDown(self):
        self.assertIsNone(self.app.process.poll(), "the program ended")

    def save(self, calls):
        """Runs download_file_by_binary for each (filename, script giving the binary) at once in the
        page; gives each call's {ok, value}."""
        script = ", ".join(f"[{json.dumps(name)}, {binary}]" for name, binary in calls)
        return self.page.run(f"""
            {PATTERN_JS}
            return await Promise.all([{script}].map(([filename, binary]) =>
              settle(window.__SHELL__.invoke("download_file_by_binary", {{params: {{filename, binary}}}}))));
        """)

    def listing(self):
        return sorted(os.listdir(self.session.downloads))

    def read(self, name):
        with open(os.path.join(self.session.downloads, name), "rb") as f:
            return f.read()

    def test_blobs_buffers_and_typed_arrays_are_saved_as_they_are_and_number_arrays_still_work(self):
        cases = [
            # file name, script giving the bytes in the page, the bytes expected
            ("blob.bin", "new Blob([pattern(3000)])", pattern(3000)),
            ("buffer.bin", "pattern(70000).buffer", pattern(70000)),
            ("view.bin", "new DataView(pattern(1000).buffer, 10, 20)", pattern(1000)[10:30]),
            ("words.bin", "new Uint16Array([0x0201, 0x0403])", bytes([1, 2, 3, 4])),
            ("empty.bin", "new Uint8Array(0)", b""),
            ("numbers.bin", "[0, 255, 7]", bytes([0, 255, 7])),
            ("pieces.bin", "new Blob([pattern(9 << 20)])", pattern(9 << 20)),
        ]
        results = self.save([(name, script) for name, script, _ in cases])
        for (name, _, content), result in zip(cases, results):
            with self.subTest(name):
                self.assertEqual(result, {"ok": True, "value": None})
                self.assertEqual(self.read(name), content)
        self.assertEqual(self.listing(), sorted(name for name, _, _ in cases))

    def test_twenty_transfers_at_once_each_get_their_own_file(self):
        size = 2 << 20
        calls = [(f"many {i}.bin", f"new Blob([new Uint8Array([{i}]), pattern({size})])") for i in range(20)]
        results = self.save(calls)
        self.assertEqual(results, [{"ok": True, "value": None}] * 20)
        for i in range(20):
            self.assertEqual(hashlib.sha256(self.read(f"many {i}.bin")).hexdigest(),
                             hashlib.sha256(bytes([i]) + pattern(size)).hexdigest())
        self.assertEqual(len(self.listing()), 20)

    def test_uploads_and_messages_without_a_ticket_of_the_bridge_are_refused(self):
        # The page posts its own bodies to the upload scheme with made-up tickets (it never sees the
        # relay's, not even in its resource timing) and speaks the relay's marks itself.
        refused = self.page.run(f"""
            {PATTERN_JS}
            const post = (url, body) => fetch(url, {{method: "POST", body, mode: "no-cors"}})
              .then(() => "accepted", () => "refused");
            const saved = await settle(window.__SHELL__.invoke("download_file_by_binary",
              {{params: {{filename: "first.bin", binary: new Blob([pattern(100)])}}}}));
            const used = performance.getEntriesByType("resource").map((entry) => entry.name)
              .filter((name) => name.startsWith("selo-bytes:"));
            const results = {{saved, seenTickets: used.length}};
            results.forged = await post("selo-bytes://upload/0123456789abcdef0123456789abcdef/last", pattern(10));
            results.forgedBlob = await post("selo-bytes://upload/x/more", new Blob([pattern(10)]));
            const raw = (text) => new Promise((resolve) => {{
              const id = 1e9 + Math.floor(Math.random() * 1e6);
              const listener = (event) => {{
                const answer = readAnswer(event.detail);
                if (answer.id !== id) return;
                document.removeEventListener("selo-bridge-answer", listener);
                resolve(answer);
              }};
              document.addEventListener("selo-bridge-answer", listener);
              document.dispatchEvent(new CustomEvent("selo-bridge-call", {{detail: id + " " + text}}));
            }});
            results.mint = await raw("\\x02" + "100");
            results.claim = await raw("\\x03" + "0123456789abcdef0123456789abcdef\\n" +
              JSON.stringify({{cmd: "download_file_by_binary", args: {{params: {{filename: "x.bin", binary: {{__bytes: 0}}}}}}}}));
            results.reference = await settle(window.__SHELL__.invoke("download_file_by_binary",
              {{params: {{filename: "y.bin", binary: {{__bytes: 0}}}}}}));
            return results;
        """)
        self.assertEqual(refused["saved"], {"ok": True, "value": None})
        self.assertEqual(refused["forged"], "refused")
        self.assertEqual(refused["forgedBlob"], "refused")
        self.assertEqual(refused["seenTickets"], 0)
        self.assertEqual(refused["mint"], {"id": refused["mint"]["id"], "ok": False, "value": "Invalid message"})
        self.assertEqual(refused["claim"]["value"], "Invalid message")
        self.assertEqual(refused["reference"]["ok"], False)
        self.assertIn("no such bytes", refused["reference"]["value"])
        self.assertEqual(self.listing(), ["first.bin"])
        self.assertEqual(self.read("first.bin"), pattern(100))

    def test_a_window_closing_mid_transfer_leaves_no_file_and_the_program_running(self):
        self.page.run(f"window.open({json.dumps(HTTPS + '/secondary.html')}, '_blank', 'width=400,height=300');")
        self.page.wait_ready(href_contains="secondary.html")
        popup = next(w for w in self.app.wait_for_window(count=2) if self.app.title(w) != "Bridge")
        # Enough transfers that an idle machine cannot finish them all in the moment the close takes.
        transfers = 24
        self.page.send(f"""
            {PATTERN_JS}
            const big = new Blob([pattern(1 << 20)]);
            for (let i = 0; i < {transfers}; i++) {{
              window.__SHELL__.invoke("download_file_by_binary",
                {{params: {{filename: "closing " + i + ".bin", binary: new Blob(Array(64).fill(big))}}}});
            }}
        """)
        wait_for("a transfer to begin", self.listing, lambda names: any(n.endswith(".part") for n in names),
                 timeout=120)

        def closed(found):
            return popup not in found

        press_keys(self.session, popup, "alt+F4")
        # Once, in a full parallel run, the popup was still there 20 s after the press (run alone or
        # beside busy processes it closes within a second): a key press lost while the popup was
        # being activated is the likely cause, so it is pressed once more. A window that takes the
        # close and still stays fails all the same.
        try:
            wait_for("the popup to close", self.app.windows, closed, timeout=10)
        except AssertionError:
            press_keys(self.session, popup, "alt+F4")
            wait_for("the popup to close after a second press", self.app.windows, closed, timeout=60)
        # What finished before the window went is whole; the rest is gone, part files and all.
        wait_for("the part files to go", self.listing, lambda names: not any(n.endswith(".part") for n in names),
                 timeout=120)
        finished = self.listing()
        self.assertLess(len(finished), transfers)
        for name in finished:
            self.assertEqual(len(self.read(name)), 64 << 20, name)
        self.page.use(self.main)
        self.assertEqual(self.save([("after.bin", "new Blob([pattern(5)])")]), [{"ok": True, "value": None}])

if __name__ == "__main__":
    unittest.main()
