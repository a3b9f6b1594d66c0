"""What the window tests look at on a private Xvfb server: screenshots read
as RGB through ImageMagick, the title bands of the client's windows, the
client's window found with xdotool, and a process stopped by its own pid.

A failed check is printed and remembered; the test ends with `Checks.result()`.
"""
import os
import subprocess
import threading
import time

from waits import generous
from xvfb import stop_process as stop  # noqa: F401  (the tests call it from here)

# The title bar's band and the windows' border (palette "title blue").
TITLE_BLUE = (0, 63, 96)
# The connection dialog's own window (the host window, "FarhandClient", stays hidden).
WINDOW_NAME = "^Фархэнд$"


class Checks:
    """Failed checks, printed as they happen."""

    def __init__(self):
        self.failures = []

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
            print("FAILED:", what, flush=True)
        return condition

    def result(self):
        """The test's exit code, with the closing line."""
        if self.failures:
            print("%d failure(s)" % len(self.failures))
            return 1
        print("all checks passed")
        return 0


class Output:
    """Collects the program's output lines on a thread."""

    def __init__(self, proc):
        self.lines = []
        self.thread = threading.Thread(target=self.pump, args=(proc,), daemon=True)
        self.thread.start()

    def pump(self, proc):
        for line in proc.stdout:
            self.lines.append(line.decode("utf-8", "replace").rstrip())

    def wait_for(self, text, timeout):
        deadline = time.monotonic() + generous(timeout)
        while time.monotonic() < deadline:
            if text in self.lines:
                return True
            time.sleep(0.1)
        return False


def read_ppm(path):
    """(width, height, rgb bytes) of a screenshot."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                          timeout=30).stdout
    parts = data.split(maxsplit=4)
    return int(parts[1]), int(parts[2]), parts[4]


def colour_count(path):
    """How many colours a screenshot holds (0 when ImageMagick cannot tell)."""
    text = subprocess.run(["identify", "-format", "%k", path], capture_output=True, text=True,
                          timeout=30).stdout.strip()
    return int(text) if text.isdigit() else 0


def title_bands(width, height, rgb):
    """(left, top, right, bottom) of every band of rows mostly in title blue,
    top to bottom (a window's 1-pixel border is not a band)."""
    bands, band = [], None
    for y in range(height):
        row = y * width * 3
        xs = [x for x in range(width) if tuple(rgb[row + 3 * x: row + 3 * x + 3]) == TITLE_BLUE]
        if len(xs) > 150:
            band = (min(xs), y, max(xs), y) if band is None else (band[0], band[1], band[2], y)
        elif band is not None:
            bands.append(band)
            band = None
    if band is not None:
        bands.append(band)
    return bands


def box_band(width, height, rgb, box_width=400):
    """The question box's title band: rows whose title blue, leaving out
    lines of one or two pixels (the border of the dialog behind the box, also
    title blue), spans the box's width (`box_width`, 400 pixels by default), or None."""
    blue = bytes(TITLE_BLUE)
    band = None
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        runs, start = [], None
        for x in range(width + 1):
            inside = x < width and row[3 * x:3 * x + 3] == blue
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start > 2:
                    runs.append((start, x - 1))
                start = None
        span = (runs[0][0], runs[-1][1]) if runs else None
        if span and abs(span[1] - span[0] + 1 - box_width) <= 2:
            band = (span[0], y, span[1], y) if band is None else (band[0], band[1], band[2], y)
        elif band is not None:
            return band
    return band


def find_window(display, proc, timeout=20):
    """The id of the client's visible window, or None once `timeout` seconds
    pass or the process ends."""
    env = dict(os.environ, DISPLAY=display)
    deadline = time.monotonic() + generous(timeout)
    while time.monotonic() < deadline and proc.poll() is None:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME], env=env,
                             capture_output=True, text=True, timeout=10).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    return None


def shoot(display, path, ready, timeout=20):
    """Screenshots of the whole screen into `path` until `ready(width, height,
    rgb)` holds or `timeout` seconds pass (waits.generous); returns the last
    one read."""
    deadline = time.monotonic() + generous(timeout)
    while True:
        subprocess.run(["import", "-display", display, "-window", "root", path], check=True, timeout=30)
        width, height, rgb = read_ppm(path)
        if ready(width, height, rgb) or time.monotonic() > deadline:
            return width, height, rgb
        time.sleep(0.3)
