#!/usr/bin/env python3
"""The connection dialog under its own Xvfb server: a screenshot of each
state (PNG files in the output folder) that must not be blank and must show
the dialog's title band, and a click on the copy button that puts the code on
the X clipboard. The operator's picture comes from a server on 127.0.0.1.
A consent box whose title holds a long operator id keeps its title bar's
buttons in place, cuts the title before them and shows it whole on hover.

Usage: dialog_screens_test.py <dialog_states> <output folder>
"""
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
from dialog_screens import (TITLE_BLUE, Checks, box_band, colour_count, find_window, shoot,  # noqa: E402
                            stop, title_bands)
from client_windows import READ_SECONDS  # noqa: E402
from waits import generous  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
CHECKS = Checks()
check = CHECKS.check
PLAIN_OUTLINE = (88, 122, 176)
ACCENT_OUTLINE = (255, 112, 51)
# Room a label keeps from its button's outline on either side.
LABEL_MARGIN = 6
# A question box is 400 pixels wide; its title bar ends in its one button,
# close (36 pixels, 8 in from the bar's end, with a grey edge of 1 pixel on its
# left: a question cannot be minimised), and the title must end before it.
BOX_WIDTH = 400
BUTTONS_WIDTH = 36 + 8
TITLE_ROOM = BOX_WIDTH - BUTTONS_WIDTH - 1
FACE = (240, 180, 60)
# The light style's modal dimming blends toward (0.2, 0.2, 0.2) by up to 35 %,
# fading in over a few frames, so a screenshot may catch any share of it.
DIM_GREY = 0.2 * 255
DIM_MAX = 0.35


def face_png(side=64):
    """A round face on a light ground, as PNG bytes (RGB)."""
    rows = b""
    c = side / 2
    for y in range(side):
        rows += b"\0"
        for x in range(side):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            eye = ((x - c * 0.7) ** 2 + (y - c * 0.75) ** 2) ** 0.5 < 3 or \
                  ((x - c * 1.3) ** 2 + (y - c * 0.75) ** 2) ** 0.5 < 3
            mouth = abs(y - c * 1.35) < 2 and abs(x - c) < side * 0.18
            if d < side * 0.45 and not (eye or mouth):
                rows += bytes((240, 180, 60))
            elif d < side * 0.45:
                rows += bytes((60, 40, 20))
            else:
                rows += bytes((210, 230, 245))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class PictureHandler(http.server.BaseHTTPRequestHandler):
    body = face_png()

    def do_GET(self):
        if self.path != "/face.png":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *args):
        pass


def pixels_like(width, height, rgb, colour, min_share=0.35):
    """Pixels that are `colour` blended over white by at least `min_share`."""
    found = []
    for y in range(height):
        row = y * width * 3
        for x in range(width):
            r, g, b = rgb[row + 3 * x: row + 3 * x + 3]
            shares = [(255 - v) / (255 - c) for v, c in zip((r, g, b), colour) if c != 255]
            if min(shares) >= min_share and max(shares) - min(shares) < 0.12 and max(shares) <= 1.05:
                found.append((x, y))
    return found


def title_band(width, height, rgb):
    """The first title band, or None."""
    bands = title_bands(width, height, rgb)
    return bands[0] if bands else None


def strip(rgb, width, left, top, right, bottom):
    """The pixels of a rectangle (edges included), row by row."""
    return b"".join(rgb[(y * width + left) * 3:(y * width + right + 1) * 3] for y in range(top, bottom + 1))


def is_face(r, g, b):
    """The face's colour, plain or blended toward the modal's grey by any share up to the full dimming."""
    share = (FACE[0] - r) / (FACE[0] - DIM_GREY)
    if share < -0.02 or share > DIM_MAX + 0.02:
        return False
    return all(abs(c - (f * (1 - share) + DIM_GREY * share)) <= 4 for c, f in zip((g, b), FACE[1:]))


def shows_face(rgb, width, height):
    """The operator's picture is on screen, plain or under a modal's dimming."""
    if bytes(FACE) in rgb:
        return True
    for y in range(height):
        row = y * width * 3
        for x in range(width):
            if is_face(*rgb[row + 3 * x: row + 3 * x + 3]):
                return True
    return False


def run_state(display, home, state, picture):
    env = dict(os.environ, DISPLAY=display, HOME=home, VURI_DATADIR=home)
    args = [PROGRAM, state] + ([picture] if picture else [])
    return subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def changed_pixels(before, after, width, area):
    """(x, y) of the pixels of `area` (left, top, right, bottom) that differ."""
    left, top, right, bottom = area
    found = []
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            i = (y * width + x) * 3
            if before[i:i + 3] != after[i:i + 3]:
                found.append((x, y))
    return found


def check_label_room(width, height, rgb, box):
    """The decline button (accent outline) of the consent box: its label,
    countdown included, keeps clear of the outline on both sides."""
    left, top, right, bottom = box
    # The decline button stands in the box's right half; the dimmed dialog
    # behind the box holds the operator's (orange) picture on its left.
    outline = [(x, y) for x, y in pixels_like(width, height, rgb, ACCENT_OUTLINE)
               if (left + right) // 2 <= x <= right and bottom < y < bottom + 200]
    if not check(outline, "consent: the decline button is drawn"):
        return
    x0, x1 = min(x for x, _ in outline), max(x for x, _ in outline)
    y0, y1 = min(y for _, y in outline), max(y for _, y in outline)
    text = [x for y in range(y0 + 3, y1 - 2) for x in range(x0 + 1, x1)
            if max(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]) < 110]
    if not check(text, "consent: the decline button has a label"):
        return
    check(min(text) - x0 >= LABEL_MARGIN and x1 - max(text) >= LABEL_MARGIN,
          "consent: the decline label (columns %d-%d) keeps %d pixels from its outline (columns %d-%d)"
          % (min(text), max(text), LABEL_MARGIN, x0, x1))


def check_long_title(display, shot, width, height, rgb, buttons):
    """The consent box with a long operator id in its title: the title bar's
    close button stands where the short title's box has it, a gap of title blue
    parts the cut title from them, and hovering the title shows it whole
    (wider than the box)."""
    band = box_band(width, height, rgb)
    if not check(band is not None, "consent_long: the box's title band is drawn"):
        return
    left, top, right, bottom = band
    if buttons is not None:
        check(strip(rgb, width, right - BUTTONS_WIDTH + 1, top, right, bottom) == buttons,
              "consent_long: the close button stands where the short title's box has it")
    gap = strip(rgb, width, left + TITLE_ROOM - 6, top, left + TITLE_ROOM - 1, bottom)
    check(gap == bytes(TITLE_BLUE) * (len(gap) // 3),
          "consent_long: the title ends before the buttons (columns %d-%d are title blue)"
          % (left + TITLE_ROOM - 6, left + TITLE_ROOM - 1))

    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "mousemove", str(left + 60), str((top + bottom) // 2)], env=env, check=True,
                   timeout=10)
    below = (left, bottom + 3, min(width - 1, right + 200), min(height - 1, bottom + 45))

    def tooltip(w, h, after):
        changed = changed_pixels(rgb, after, w, below)
        return len(changed) > 200 and max(x for x, _ in changed) > right + 20

    hover = shot.replace(".png", "_hover.png")
    _, _, after = shoot(display, hover, tooltip)
    print("consent_long: %s" % hover, flush=True)
    check(tooltip(width, height, after), "consent_long: hovering the cut title shows it whole, wider than the box")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PictureHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    picture = "http://127.0.0.1:%d/face.png" % server.server_address[1]
    xvfb, display = xvfb_server.start_xvfb("1024x768x24")
    home = tempfile.mkdtemp(prefix="fh_dialog_screens_")
    buttons = None  # the short title's box: its title bar buttons' pixels
    try:
        for state in ["waiting", "consent", "consent_long", "connected", "disconnect"]:
            proc = run_state(display, home, state, picture)
            window = find_window(display, proc)
            check(window is not None, "%s: the window appears" % state)
            if not window:
                stop(proc)
                continue
            shot = os.path.join(OUT, "dialog_%s.png" % state)
            asks = state.startswith("consent")

            def ready(width, height, rgb):
                band = box_band(width, height, rgb) if asks else title_band(width, height, rgb)
                if not band:
                    return False
                if state != "waiting":
                    return shows_face(rgb, width, height)  # the operator's picture has arrived
                return True

            width, height, rgb = shoot(display, shot, ready)
            colours = colour_count(shot)
            print("%s: %s, %s colours" % (state, shot, colours), flush=True)
            check(colours > 20, "%s: the screenshot is not blank" % state)
            band = title_band(width, height, rgb)
            check(band is not None, "%s: the title band is drawn" % state)
            if state != "waiting":
                check(shows_face(rgb, width, height), "%s: the operator's picture is shown" % state)
            if state == "consent":
                box = box_band(width, height, rgb)
                if check(box is not None, "consent: the box's title band is drawn"):
                    left, top, right, bottom = box
                    buttons = strip(rgb, width, right - BUTTONS_WIDTH + 1, top, right, bottom)
                    check_label_room(width, height, rgb, box)
            if state == "consent_long":
                check_long_title(display, shot, width, height, rgb, buttons)
            if state == "waiting" and band:
                # The copy button: the leftmost pill outline under the title band.
                left, top, right, bottom = band
                pills = [(x, y) for x, y in pixels_like(width, height, rgb, PLAIN_OUTLINE)
                         if left <= x <= right and y > bottom + 4]
                check(pills, "waiting: the buttons are drawn")
                if pills:
                    x0 = min(x for x, _ in pills)
                    copy = [(x, y) for x, y in pills if x < x0 + 125]
                    cx = x0 + 62
                    cy = (min(y for _, y in copy) + max(y for _, y in copy)) // 2
                    env = dict(os.environ, DISPLAY=display)
                    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=10)
                    # A window takes a click once it has had the focus for a while.
                    time.sleep(READ_SECONDS)
                    # A quick click: press and release reach the window in one
                    # batch, as a touchpad tap does.
                    subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "sleep", "0.3", "click", "1"],
                                   env=env, check=True, timeout=10)
                    text = ""
                    deadline = time.monotonic() + generous(10)
                    while time.monotonic() < deadline:
                        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                                                capture_output=True, text=True, timeout=5)
                        text = result.stdout
                        if text == "123456789":
                            break
                        time.sleep(0.2)
                    print("clipboard after the click at (%d, %d): %r" % (cx, cy, text), flush=True)
                    check(text == "123456789", "the copy button puts the code on the clipboard (%r)" % text)
            stop(proc)
            if CHECKS.failures:
                print(proc.stdout.read().decode("utf-8", "replace")[-3000:])
    finally:
        server.shutdown()
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
