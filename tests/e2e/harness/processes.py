"""Ending the processes a test or bench started."""
import subprocess


def stop(process, timeout=10):
    """Asks `process` to end (SIGTERM) and kills it when it has not ended within `timeout` seconds:
    a process left running would load the machine for whatever runs next."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
