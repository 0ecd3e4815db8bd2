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
