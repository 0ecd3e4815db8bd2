"""What a stand-in desktop service was asked, as JSON lines in a file the service appends to."""
import json
import os

from .wait import wait_for


class Recording:
    def __init__(self, path):
        self.path = path

    def entries(self):
        """Every entry so far, oldest first."""
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            return [json.loads(line) for line in f if line.strip()]

    def wait_for_count(self, count, timeout=20):
        """The entries, once there are at least `count` of them."""
        return wait_for(f"{count} entries in {os.path.basename(self.path)}", self.entries,
                        lambda entries: len(entries) >= count, timeout)

    def wait_for_entry(self, matches, timeout=20, what="a matching entry"):
        """The first entry for which `matches(entry)` holds."""
        found = wait_for(f"{what} in {os.path.basename(self.path)}",
                         lambda: [entry for entry in self.entries() if matches(entry)] or self.entries(),
                         lambda entries: entries and matches(entries[0]), timeout)
        return found[0]
