"""Calling D-Bus methods on the session's bus from a test (through dbus_call.py under
/usr/bin/python3, since the interpreter running the tests may lack python3-gi)."""
import json
import os
import subprocess

def call(session, destination, path, method, arguments=None, timeout=30):
    """Calls `method` ("interface.Method") of the object at `path` owned by `destination`, with
    `arguments` written as GVariant text ("(0, 0)", "(uint32 3, 'clicked', <0>, uint32 0)"), and
    gives its answer unpacked: a list of the out arguments. Fails when the call fails."""
    interface, _, name = method.rpartition(".")
    command = ["/usr/bin/python3", os.path.join(session.harness, "dbus_call.py"), destination, path,
               interface, name]
    if arguments is not None:
        command.append(arguments)
    result = subprocess.run(command, env=session.env, capture_output=True, text=True, timeout=timeout,
                            **session.identity)
    if result.returncode != 0:
        raise AssertionError(f"{method} on {destination} {path} failed: {result.stderr.strip()}")
    return json.loads(result.stdout)
