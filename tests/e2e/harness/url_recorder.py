"""The command of the session's URL handler: appends each URL it is given to the file named by the
first argument as one JSON line, {"url": ...}."""
import json
import sys

with open(sys.argv[1], "a") as log:
    for url in sys.argv[2:]:
        log.write(json.dumps({"url": url}) + "\n")
