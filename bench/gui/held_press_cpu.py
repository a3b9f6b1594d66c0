#!/usr/bin/python3
"""What the client's interface costs in processor time while a mouse button
is held down on one of its windows, beside the pointer moving over the same
window with no button down (the anchor), in one run.

    /usr/bin/python3 bench/gui/held_press_cpu.py build/release/app/far-hand-client/far-hand-client \\
        build/release/tools/signaling-server/signaling-server [--runs 5] [--mode bare|openbox] [--out DIR]

(`make bench` runs it on the release build, output in build/release/bench/gui.)

The client runs under a private Xvfb (bare, or under openbox) against the
local signaling server, so that its connection dialog shows its code
(tests/e2e/e2e_harness.py starts and stops them, in a loopback-only network
namespace where the machine allows one). The pointer and the button are the
X server's, driven through XTEST from this script's own connection, paced by
its own clock. For each case the script reads the client's processor time
(utime + stime of /proc/<pid>/stat: every thread of it, the GL driver's
included) right before the case's first act and right after its last:

  rest    nothing happens, the pointer still on the dialog's text, 3 s
  moving  the pointer goes round over the dialog's text at 50 Hz, no button
          down, 3 s: the anchor, what an ordinary moment of use costs
  press   the left button held still on the dialog's text (no button
          there), 3 s
  drag    the dialog dragged by its title bar (the client draws it) at
          50 Hz, 150 px out and back, 5 s

Each case starts once the client has had SETTLE_SECONDS with the pointer
at the case's first point. One run makes the four cases once, each run in
another order (turned by one); the runs (--runs, 5 by default) alternate
so, and the table gives the median of each case over the runs, with the
least and the most, the X server's processor time beside it, and how often
the pointer moved per second (a loaded machine that paced the moves slower
shows here). A drag counts only when the dialog followed the pointer (its
window seen moved halfway through); the table says how many did.

The bounds printed after the table are the ones the interface keeps on a
held button: a still press of 3 s under 1 s of processor time, a drag of
5 s under 2 s. They are reported, not enforced.
"""
import argparse
import ctypes
import ctypes.util
import math
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import e2e_harness as e2e  # noqa: E402
import client_windows as cw  # noqa: E402

DIALOG = "Фархэнд"
# The dialog's own title bar (views/view_draw_context.cpp: 40 px high); the
# grip lies left of its buttons.
GRIP = (100, 20)
# The dialog's text below the title bar: the prompt line above the code.
TEXT_DY = 58
# The band the pointer goes round in for the anchor: the prompt and the code.
ROUND_DY = 90
ROUND_RX_MARGIN = 60
ROUND_RY = 30
RATE_HZ = 50.0
SECONDS = {"rest": 3.0, "moving": 3.0, "press": 3.0, "drag": 5.0}
DRAG_PX = 150
SETTLE_SECONDS = 1.5
# The bounds the interface keeps while a button is held (reported only).
BOUNDS = {"press": 1.0, "drag": 2.0}
CASES = ["rest", "moving", "press", "drag"]
DESCRIPTIONS = {
    "rest": "at rest, pointer still on the text",
    "moving": "pointer moving over the dialog, no button (anchor)",
    "press": "left button held still on the text",
    "drag": "title bar dragged at 50 Hz",
}


def cpu_seconds(pid):
    """The processor time (user and system, all threads) process `pid` has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Pointer:
    """The X server's pointer and first button, through XTEST on a connection
    of this script's own; every act is synced, so it has reached the server
    when the call returns."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise e2e.WaitError("no connection to the X server %s" % display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(round(x)), int(round(y)), 0)
        self.x11.XSync(self.dpy, 0)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)

    def origin(self, wid):
        """Where window `wid`'s top-left corner stands on the screen."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x11.XTranslateCoordinates(self.dpy, int(wid), self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        return x.value, y.value

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def paced(pointer, points, start, on_step=None):
    """Moves the pointer through `points`, the i-th at `start` + (i + 1) /
    RATE_HZ by this script's clock; returns the time of the last move."""
    for i, (x, y) in enumerate(points):
        time.sleep(max(0.0, start + (i + 1) / RATE_HZ - time.monotonic()))
        pointer.move(x, y)
        if on_step:
            on_step(i)
    return time.monotonic()


class Bench:
    def __init__(self, session, pointer):
        self.s = session
        self.pointer = pointer
        self.client_pid = session.client.proc.pid
        self.x_pid = session.xvfb.pid
        self.dialog = self.find_dialog()

    def find_dialog(self):
        """(id, x, y, width, height) of the connection dialog."""
        return cw.wait_windows(self.s.display, lambda w: cw.named(w, DIALOG), 60, "the connection dialog")

    def at(self, dx, dy):
        _, x, y, _, _ = self.dialog
        return x + dx, y + dy

    def text_point(self):
        return self.at(self.dialog[3] // 2, TEXT_DY)

    def first_point(self, case):
        if case == "drag":
            return self.at(*GRIP)
        if case == "moving":
            return self.round_points(1)[-1]
        return self.text_point()

    def round_points(self, count):
        """`count` points going round the dialog's text, one round a second."""
        _, x, y, w, _ = self.dialog
        cx, cy, rx = x + w / 2.0, y + ROUND_DY, w / 2.0 - ROUND_RX_MARGIN
        return [(cx + rx * math.cos(2 * math.pi * (i + 1) / RATE_HZ),
                 cy + ROUND_RY * math.sin(2 * math.pi * (i + 1) / RATE_HZ)) for i in range(count)]

    def measure(self, case):
        """Runs `case` once: (client seconds, X server seconds, moves per
        second or None, whether it did what it must)."""
        self.pointer.move(*self.first_point(case))
        time.sleep(SETTLE_SECONDS)
        seconds = SECONDS[case]
        client0, x0 = cpu_seconds(self.client_pid), cpu_seconds(self.x_pid)
        start = time.monotonic()
        rate, done = None, True
        if case == "rest":
            time.sleep(seconds)
        elif case == "moving":
            count = int(seconds * RATE_HZ)
            last = paced(self.pointer, self.round_points(count), start)
            rate = count / (last - start)
        elif case == "press":
            self.pointer.button(True)
            try:
                time.sleep(max(0.0, start + seconds - time.monotonic()))
            finally:
                self.pointer.button(False)
        elif case == "drag":
            done, rate = self.drag(start, seconds)
        client1, x1 = cpu_seconds(self.client_pid), cpu_seconds(self.x_pid)
        return client1 - client0, x1 - x0, rate, done

    def drag(self, start, seconds):
        """Drags the dialog by its title bar DRAG_PX to the left and back
        (to the right where the screen's edge is too near): (whether the
        dialog followed, moves per second)."""
        wid = self.dialog[0]
        x0, y0 = self.pointer.origin(wid)
        gx, gy = self.at(*GRIP)
        way = -DRAG_PX if self.dialog[1] >= DRAG_PX else DRAG_PX
        count = int(seconds * RATE_HZ)
        half = count // 2
        points = [(gx + way * min(i + 1, count - i - 1) / half, gy) for i in range(count)]
        seen = {}

        def look(i):
            if i == half - 1:
                seen["out"] = self.pointer.origin(wid)

        self.pointer.button(True)
        try:
            last = paced(self.pointer, points, start, look)
        finally:
            self.pointer.button(False)
        out = seen.get("out", (x0, y0))
        followed = abs(out[0] - x0) >= DRAG_PX // 2 and abs(out[1] - y0) <= 5
        # Measured. The dialog comes back to where it stood, give or take a
        # pixel of rounding; the next cases aim where it stands still.
        deadline = time.monotonic() + 10.0
        now, since = self.pointer.origin(wid), time.monotonic()
        while time.monotonic() - since < 0.5 and time.monotonic() < deadline:
            time.sleep(0.05)
            if self.pointer.origin(wid) != now:
                now, since = self.pointer.origin(wid), time.monotonic()
        if abs(now[0] - x0) > 2 or abs(now[1] - y0) > 2:
            print("the dialog stands at %s after the drag, not back at %s" % (now, (x0, y0)), flush=True)
        self.dialog = self.find_dialog()
        return followed, count / (last - start)


def table(results, runs):
    """The medians per case as printed lines."""
    anchor = statistics.median(r[0] for r in results["moving"])
    row = "%-7s %-51s %6s %9s %11s %9s %7s %8s"
    lines = [row % ("case", "what", "for s", "client s", "min..max", "x anchor", "Xvfb s", "moves/s")]
    for case in CASES:
        counted = [r for r in results[case] if r[3]]
        if not counted:
            lines.append("%-7s %-51s %6.1f  none counted of %d" % (case, DESCRIPTIONS[case], SECONDS[case],
                                                                 len(results[case])))
            continue
        client = [r[0] for r in counted]
        median = statistics.median(client)
        rates = [r[2] for r in counted if r[2] is not None]
        lines.append(row % (case, DESCRIPTIONS[case], "%.1f" % SECONDS[case], "%.2f" % median,
                            "%.2f..%.2f" % (min(client), max(client)),
                            "%.2f" % (median / anchor) if anchor > 0 else "-",
                            "%.2f" % statistics.median(r[1] for r in counted),
                            "%.0f" % statistics.median(rates) if rates else "-"))
    dragged = sum(1 for r in results["drag"] if r[3])
    lines.append("client s, Xvfb s: processor time (user + system, every thread), medians of %d runs; "
                 "the dialog followed the pointer in %d of %d drags" % (runs, dragged, len(results["drag"])))
    for case, bound in BOUNDS.items():
        counted = [r[0] for r in results[case] if r[3]]
        if counted:
            median = statistics.median(counted)
            lines.append("%s: %.2f s of the client's processor time in %.0f s, %s the bound of %.1f s" % (
                case, median, SECONDS[case], "under" if median < bound else "NOT under", bound))
    return lines


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("client", help="far-hand-client (the release build)")
    parser.add_argument("server", help="signaling-server")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mode", choices=("bare", "openbox"), default="bare")
    parser.add_argument("--out", help="folder for the logs (a temporary one by default)")
    return parser.parse_args()


def main(args):
    out = args.out or tempfile.mkdtemp(prefix="held_press_cpu_")
    os.makedirs(out, exist_ok=True)
    results = {case: [] for case in CASES}
    with e2e.WindowManagerSession(args.client, args.server, out, "held_press_cpu_%s" % args.mode,
                                  mode=args.mode) as s:
        s.wait_window(timeout=120)
        s.wait_code(120)
        pointer = Pointer(s.display)
        try:
            bench = Bench(s, pointer)
            # The code drawn, then a moment for the client to settle.
            s.wait_screen(lambda im: len(im.getcolors(1 << 16) or []) > 8, 60, "the dialog drawn", name="dialog")
            time.sleep(2.0)
            print("the dialog %s, pointer rounds at %s, text at %s, grip at %s" %
                  (bench.dialog, bench.round_points(1)[-1], bench.text_point(), bench.at(*GRIP)), flush=True)
            for run in range(args.runs):
                order = CASES[run % len(CASES):] + CASES[:run % len(CASES)]
                for case in order:
                    client, x, rate, done = bench.measure(case)
                    results[case].append((client, x, rate, done))
                    print("run %d %-7s client %.2f s, Xvfb %.2f s%s%s" % (
                        run + 1, case, client, x, "" if rate is None else ", %.0f moves/s" % rate,
                        "" if done else ", the dialog did not follow (not counted)"), flush=True)
        finally:
            pointer.close()
        if not s.client_ran_cleanly():
            print("the client did not run to the end cleanly", flush=True)
            return 1
    print()
    print("\n".join(table(results, args.runs)), flush=True)
    return 0


if __name__ == "__main__":
    ARGS = arguments()
    # The paths given stay valid inside the namespace, whose /tmp is its own
    # but for the folders named on the command line (the output folder is
    # made here first).
    if ARGS.out:
        os.makedirs(ARGS.out, exist_ok=True)
    sys.argv = [os.path.abspath(a) if os.sep in a and os.path.exists(a) else a for a in sys.argv]
    e2e.reexec_in_loopback_namespace()
    sys.exit(main(ARGS))
