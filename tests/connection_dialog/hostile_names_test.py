#!/usr/bin/env python3
"""The consent box under its own Xvfb server when the operator's texts are
hostile (100 kB, 10,000 characters, right-to-left with direction marks, line
breaks, NUL bytes, invalid UTF-8): the client keeps running, the box and its
two buttons are drawn where an ordinary request has them, the row of the
buttons holds nothing but the buttons, and the refusing button's label keeps
clear of its outline. A screenshot of each case is saved as PNG in the
output folder.

Usage: hostile_names_test.py <dialog_states> <output folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
from dialog_screens import Checks, box_band, find_window, shoot, stop  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
CHECKS = Checks()
check = CHECKS.check
CASES = ["consent", "hostile_100k", "hostile_10000", "hostile_rtl", "hostile_newlines", "hostile_nul",
         "hostile_invalid"]
BOX_HEIGHT = 170
PLAIN_OUTLINE = (88, 122, 176)
ACCENT_OUTLINE = (255, 112, 51)
LABEL_MARGIN = 6


def pixel(rgb, width, x, y):
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])


def outline(rgb, width, box, colour):
    """The bounding rectangle of the pixels of `colour` (within 40 per
    channel) in the lower half of the box, or None."""
    left, top, right, _ = box
    bottom = top + BOX_HEIGHT - 1
    found = [(x, y) for y in range((top + bottom) // 2, bottom) for x in range(left, right + 1)
             if all(abs(a - b) <= 40 for a, b in zip(pixel(rgb, width, x, y), colour))]
    if len(found) < 40:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs), max(ys)


def buttons(rgb, width, box):
    """(confirm, decline) rectangles, each None when not drawn."""
    return outline(rgb, width, box, PLAIN_OUTLINE), outline(rgb, width, box, ACCENT_OUTLINE)


def run(display, home, state):
    env = dict(os.environ, DISPLAY=display, HOME=home, VURI_DATADIR=home)
    return subprocess.Popen([PROGRAM, state], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def main():
    os.makedirs(OUT, exist_ok=True)
    xvfb, display = xvfb_server.start_xvfb("1024x768x24")
    home = tempfile.mkdtemp(prefix="fh_hostile_names_")
    reference = None  # the ordinary request's button rectangles, relative to the box
    try:
        for state in CASES:
            proc = run(display, home, state)
            window = find_window(display, proc)
            if not check(window is not None, "%s: the window appears (the client is running)" % state):
                print(proc.stdout.read().decode("utf-8", "replace")[-3000:])
                stop(proc)
                continue
            shot = os.path.join(OUT, "consent_%s.png" % state)

            def ready(width, height, rgb):
                box = box_band(width, height, rgb)
                return box is not None and all(buttons(rgb, width, box))

            width, height, rgb = shoot(display, shot, ready)
            print("%s: %s" % (state, shot), flush=True)
            check(proc.poll() is None, "%s: the client is still running" % state)
            box = box_band(width, height, rgb)
            if not check(box is not None, "%s: the consent box is drawn" % state):
                stop(proc)
                continue
            left, top = box[0], box[1]
            confirm, decline = buttons(rgb, width, box)
            if check(confirm is not None and decline is not None, "%s: both buttons are drawn" % state):
                relative = [(r[0] - left, r[1] - top, r[2] - left, r[3] - top) for r in (confirm, decline)]
                if reference is None:
                    reference = relative
                else:
                    # Labels may differ by a countdown second; the outlines do not move.
                    check(all(abs(a - b) <= 1 for r, q in zip(relative, reference) for a, b in zip(r, q)),
                          "%s: the buttons stand where an ordinary request has them (%s, expected %s)"
                          % (state, relative, reference))
                # Nothing but the buttons in their row: every pixel of the row
                # outside both outlines has the box's own colour.
                y0, y1 = min(confirm[1], decline[1]) - 3, max(confirm[3], decline[3]) + 3
                ground = pixel(rgb, width, left + 3, y0)
                stray = [(x, y) for y in range(y0, y1 + 1) for x in range(left + 2, box[2] - 1)
                         if not (confirm[0] - 2 <= x <= confirm[2] + 2 or decline[0] - 2 <= x <= decline[2] + 2)
                         and pixel(rgb, width, x, y) != ground]
                check(not stray, "%s: the row of the buttons holds nothing else (%d stray pixels, first %s)"
                      % (state, len(stray), stray[:3]))
                x0, yt, x1, yb = decline
                text = [x for y in range(yt + 3, yb - 2) for x in range(x0 + 1, x1)
                        if max(pixel(rgb, width, x, y)) < 110]
                if check(text, "%s: the refusing button has a label" % state):
                    check(min(text) - x0 >= LABEL_MARGIN and x1 - max(text) >= LABEL_MARGIN,
                          "%s: the refusing label keeps clear of its outline" % state)
            stop(proc)
    finally:
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
