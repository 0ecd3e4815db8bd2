"""The one way a test waits for something it cannot be told about directly."""
import time


def wait_for(what, probe, until=bool, timeout=20, interval=0.1):
    """Calls `probe()` until `until(value)` holds for what it gave, and gives that value. After
    `timeout` seconds fails with an AssertionError that names `what` and the value last seen, so
    that a failure says how far things got. An exception raised by `probe` ends the wait at once."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if until(value):
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"waited {timeout} s for {what}; last saw: {value!r}")
        time.sleep(interval)


def keeps_holding(what, probe, seconds, holds=bool, interval=0.1):
    """Checks `holds(probe())` again and again for `seconds`, and fails at the first check it does
    not pass with an AssertionError that names `what` and the value seen: for what must stay so
    (no second window, no toggle at a key's release) while the program has every chance to break
    it. Gives the last value seen."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if not holds(value):
            raise AssertionError(f"{what} stopped holding; saw: {value!r}")
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)
