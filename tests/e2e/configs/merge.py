#!/usr/bin/python3
"""Writes the selo.json and shell.json of one test build: the base document with the test's
overrides laid over it, and "{name}" in its texts replaced by the configuration's name.

    merge.py BASE.json OVERRIDES.json NAME OUTPUT_FOLDER

Both documents hold {"selo": {...}, "shell": {...}}. An override object is laid over the base
object key by key (keys the base lacks come last), a null removes the key, the items of an array
of objects are laid over the base's items one by one (the result has as many items as the
override), and any other value replaces the base's."""
import json
import os
import sys


def overlay(base, override):
    if isinstance(base, dict) and isinstance(override, dict):
        merged = dict(base)
        for key, value in override.items():
            if value is None:
                merged.pop(key, None)
            elif key in merged:
                merged[key] = overlay(merged[key], value)
            else:
                merged[key] = value
        return merged
    if isinstance(base, list) and isinstance(override, list) and all(isinstance(i, dict) for i in base + override):
        return [overlay(base[i], item) if i < len(base) else item for i, item in enumerate(override)]
    return override


def named(value, name):
    if isinstance(value, str):
        return value.replace("{name}", name)
    if isinstance(value, dict):
        return {key: named(item, name) for key, item in value.items()}
    if isinstance(value, list):
        return [named(item, name) for item in value]
    return value


def write_if_changed(path, text):
    """Leaves an unchanged file alone, so that the build does not redo what depends on it."""
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w") as f:
        f.write(text)


def main(base_path, overrides_path, name, output):
    with open(base_path) as f:
        base = json.load(f)
    with open(overrides_path) as f:
        overrides = json.load(f)
    unknown = set(overrides) - {"selo", "shell"}
    if unknown:
        sys.exit(f"{overrides_path}: only \"selo\" and \"shell\" can be overridden, not {sorted(unknown)}")
    os.makedirs(output, exist_ok=True)
    for document in ("selo", "shell"):
        merged = named(overlay(base[document], overrides.get(document, {})), name)
        write_if_changed(os.path.join(output, f"{document}.json"), json.dumps(merged, indent=2) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
