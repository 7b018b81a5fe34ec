#!/usr/bin/python3
"""Finds a widget of a running program through the desktop's accessibility interface (AT-SPI).

The scripts press buttons with real mouse clicks (xdotool); this tells them where a button is,
by its window's title, its role and its text, so they do not depend on fonts or layouts.
Runs with the system's Python, which has the pyatspi module (Debian: python3-pyatspi).

    x11-widgets.py find TITLE ROLE NAME [TIMEOUT]   prints "X Y", the widget's centre on screen
    x11-widgets.py tree [TITLE]                      prints the windows' widget trees

ROLE is AT-SPI's role name ("push button", "page tab", "check box", "combo box", ...) or "*" for
any role. NAME is the widget's accessible name (its text). The window must be showing and the
widget enabled; the first match in the window's widget order counts.
"""

import sys
import time

import pyatspi


def showing_windows(title=None):
    desktop = pyatspi.Registry.getDesktop(0)
    for app_index in range(desktop.childCount):
        app = desktop.getChildAtIndex(app_index)
        if app is None:
            continue
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is None or (title is not None and window.name != title):
                continue
            if window.getState().contains(pyatspi.STATE_SHOWING):
                yield window


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def find(title, role, name):
    for window in showing_windows(title):
        for widget in descendants(window):
            if (role in ("*", widget.getRoleName()) and widget.name == name
                    and widget.getState().contains(pyatspi.STATE_ENABLED)):
                x, y, width, height = extents(widget)
                if width > 0 and height > 0:
                    return x + width // 2, y + height // 2
    return None


def print_tree(accessible, depth=0):
    try:
        geometry = extents(accessible)
    except Exception:  # not every node has a place on the screen
        geometry = None
    print(f"{'  ' * depth}{accessible.getRoleName()} '{accessible.name}' {geometry}")
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            print_tree(child, depth + 1)


def main(argv):
    if len(argv) >= 4 and argv[0] == "find":
        title, role, name = argv[1:4]
        deadline = time.monotonic() + (float(argv[4]) if len(argv) > 4 else 20.0)
        while True:
            centre = find(title, role, name)
            if centre is not None:
                print(*centre)
                return 0
            if time.monotonic() > deadline:
                print(f"x11-widgets: no {role} '{name}' in a window '{title}'", file=sys.stderr)
                return 1
            time.sleep(0.2)
    if argv and argv[0] == "tree":
        for window in showing_windows(argv[1] if len(argv) > 1 else None):
            print_tree(window)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
