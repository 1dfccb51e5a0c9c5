#!/usr/bin/python3
"""Prints the accessibility tree of one process's windows, as AT-SPI gives it to a screen
reader, as JSON: one entry per object, depth first, [depth, role, name, focusable].

    a11y_tree.py PID

Needs python3-pyatspi and a running accessibility bus (at-spi-bus-launcher).
"""

import json
import sys
import time

import pyatspi


def walk(accessible, depth, out):
    out.append([depth, accessible.getRoleName(), accessible.name,
                accessible.getState().contains(pyatspi.STATE_FOCUSABLE)])
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, out)


def main() -> int:
    pid = int(sys.argv[1])
    # The application registers with the bus once it has started: look for it a while.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                tree = []
                walk(app, 0, tree)
                json.dump(tree, sys.stdout, ensure_ascii=False)
                return 0
        time.sleep(0.2)
    print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
