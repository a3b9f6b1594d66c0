#!/usr/bin/env python3
"""The file copy dialog under its own Xvfb server: a screenshot of the
progress list and one of the overwrite question (PNG files in the output
folder), each not blank and showing a title band; then a click on "Нет"
must make the receiving side send CANCEL_RECEIVING (code 2).

Usage: file_dialog_screens_test.py <file_dialog_states> <output folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
from dialog_screens import Checks, Output, colour_count, shoot, stop, title_bands  # noqa: E402
from client_windows import settle  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
CHECKS = Checks()
check = CHECKS.check
BOX_HEIGHT = 170


def centred(bands):
    """The title bands centred over the first one (the dialog's): the question
    box's, whose window stands over the middle of the dialog."""
    if len(bands) < 2:
        return []
    dialog = bands[0]
    # A title band is 40 pixels high; the dialog's one-pixel frame along the
    # screen's bottom edge is none (on a loaded machine the first screenshot
    # may show the dialog before its question).
    return [b for b in bands[1:] if abs((b[0] + b[2]) / 2 - (dialog[0] + dialog[2]) / 2) < 4 and b[3] - b[1] >= 20]


def main():
    xvfb, display = xvfb_server.start_xvfb("1024x768x24")
    home = tempfile.mkdtemp(prefix="fh_file_dialog_screens_")
    env = dict(os.environ, DISPLAY=display, HOME=home, VURI_DATADIR=home)
    try:
        for state in ["progress", "overwrite"]:
            proc = subprocess.Popen([PROGRAM, state, os.path.join(home, "down")], env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            output = Output(proc)
            shot = os.path.join(OUT, "file_dialog_%s.png" % state)
            def ready(w, h, px):
                bands = title_bands(w, h, px)
                if state == "progress":
                    return bool(bands)
                return bool(centred(bands))

            width, height, rgb = shoot(display, shot, ready, timeout=40)
            bands = title_bands(width, height, rgb)
            colours = colour_count(shot)
            print("%s: %s, %s colours, title bands %s" % (state, shot, colours, bands), flush=True)
            check(colours > 20, "%s: the screenshot is not blank" % state)
            check(bands, "%s: a title band is drawn" % state)
            if state == "progress" and bands:
                left, top, right, _ = bands[0]
                check(right > width * 0.55 and top > height * 0.2,
                      "progress: the dialog sits towards the bottom right (%s)" % (bands[0],))
            if state == "overwrite" and bands:
                # The question box: the band drawn last over the dimmed dialog;
                # "Нет" is the right one of two 150-pixel buttons at its foot.
                box = centred(bands)
                check(box, "overwrite: the question box is centred over the dialog")
                left, top, right, _ = box[0] if box else bands[-1]
                centre = (left + right) // 2
                x = centre + 85
                sent = False
                # The box takes a click once it has been read (it has the focus).
                settle(display, x, top + BOX_HEIGHT - 14)
                for dy in range(14, 60, 4):
                    y = top + BOX_HEIGHT - dy
                    subprocess.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.3", "click", "1"],
                                   env=env, check=True, timeout=10)
                    if output.wait_for("SENT 2", 3):
                        print("'Нет' at (%d, %d) sent CANCEL_RECEIVING" % (x, y), flush=True)
                        sent = True
                        break
                check(sent, "overwrite: 'Нет' sends CANCEL_RECEIVING")
                check("SENT 1" not in output.lines, "overwrite: nothing was allowed to start")
            stop(proc)
            if CHECKS.failures:
                print("\n".join(output.lines[-40:]))
    finally:
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
