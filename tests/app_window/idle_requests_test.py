#!/usr/bin/env python3
"""What the client asks the X server in a frame where nothing changed.

The connection dialog runs under its own Xvfb server while x_record_requests
records its process's requests. The pointer moves over the dialog, so the
client draws frame after frame (each presents the dialog's picture: a
PutImage, or MIT-SHM's); in those frames it must not ask again what only an
event can change: the screen's monitors, the work area and current desktop,
the windows' places, state and focus. After a change of the work area or of
the monitors the client reads the layout again once, and the frames after
that again ask nothing.

Under openbox, the cut title of a question is hovered twice: each time its
tooltip comes up, and the second time, in the frames from the hover on, the
client's connection for what happens to its windows (not the toolkit's, which
draws them) asks nothing of the tooltip or of what the window manager does
meanwhile: neither a window's attributes nor the window tree nor a property.
The client's own windows are known to it, framed or not, and its tooltips
are windows no window manager frames.

Usage: idle_requests_test.py <dialog_states> <x_record_requests>
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
import client_windows as cw  # noqa: E402
from dialog_screens import find_window  # noqa: E402
from waits import generous  # noqa: E402

PROGRAM, RECORDER = sys.argv[1], sys.argv[2]
FRAMES = 12  # frames watched in each quiet stretch

# Core requests that a frame with nothing changed must not send.
CORE_QUIET = {
    15: "QueryTree",
    16: "InternAtom",
    20: "GetProperty",
    40: "TranslateCoordinates",
}

# Core requests that the client never needs for a window of its own, which a
# window manager may frame, or for its tooltips.
OWN_WINDOWS_QUIET = {
    3: "GetWindowAttributes",
    15: "QueryTree",
    20: "GetProperty",
}

# The changes, each with the request that must read the layout again.
CHANGES = [
    ("work area", lambda display: cw.set_workarea(display, 0, 0, 1024, 740), ("core", 20)),
    ("current desktop", lambda display: subprocess.run(
        ["xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", "0"],
        env=dict(os.environ, DISPLAY=display), check=True, timeout=20), ("core", 20)),
    ("monitors", lambda display: subprocess.run(
        ["xrandr", "--setmonitor", "LEFT", "512/135x768/203+0+0", "none"],
        env=dict(os.environ, DISPLAY=display), check=True, capture_output=True, timeout=20), ("randr", None)),
]


class Recording:
    """The recorder's lines, read on a thread of their own."""

    def __init__(self, env, skip_client=None):
        """`skip_client`: a client's resource base whose requests are left out
        (a window manager's)."""
        self.skip_client = skip_client
        self.proc = subprocess.Popen([RECORDER], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.extensions = {}
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("FAIL: the recorder ended before it was ready")
            words = line.split()
            if words[0] == "ready":
                break
            self.extensions[words[1]] = int(words[2])
        self.lock = threading.Lock()
        self.requests = []  # (major, minor) of every request but the recorder's own
        self.clients = []  # the resource base of the client that sent each
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            words = line.split()
            if words[0] != "request":
                continue
            major, minor = int(words[2]), int(words[3])
            if major == self.extensions["RECORD"] or int(words[1], 16) == self.skip_client:
                continue
            with self.lock:
                self.requests.append((major, minor))
                self.clients.append(int(words[1], 16))

    def count(self):
        with self.lock:
            return len(self.requests)

    def since(self, start):
        with self.lock:
            return self.requests[start:]

    def clients_since(self, start):
        with self.lock:
            return self.clients[start:]

    def is_frame(self, request):
        major, minor = request
        return major == 72 or (major == self.extensions["MIT-SHM"] and major and minor == 3)

    def name(self, request):
        major, minor = request
        if major in CORE_QUIET:
            return CORE_QUIET[major]
        if major == self.extensions["RANDR"] and major:
            return "RANDR %d" % minor
        return None

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def move_until(env, rect, done, what, timeout=60):
    """Moves the pointer to and fro over `rect` until `done()` holds."""
    x, y, width, height = rect
    deadline = time.monotonic() + generous(timeout)
    step = 0
    while not done():
        if time.monotonic() > deadline:
            raise SystemExit("FAIL: %s did not come" % what)
        subprocess.run(["xdotool", "mousemove", str(x + width // 3 + (step % 2) * 20), str(y + height // 2)],
                       env=env, check=True, timeout=30)
        step += 1
        time.sleep(0.02)


def quiet_stretch(recording, env, rect, label):
    """The requests of FRAMES frames; none may be one that an event replaces."""
    start = recording.count()
    move_until(env, rect, lambda: sum(map(recording.is_frame, recording.since(start))) >= FRAMES,
               "%d frames (%s)" % (FRAMES, label))
    asked = recording.since(start)
    frames = sum(map(recording.is_frame, asked))
    named = [recording.name(r) for r in asked if recording.name(r)]
    print("%s: %d requests in %d frames%s" % (label, len(asked), frames,
                                               ", of which " + ", ".join(sorted(set(named))) if named else ""),
          flush=True)
    return named


def resource_base(window):
    """The resource base of the client that made `window` (Xvfb gives each
    client 2^21 ids)."""
    return int(window, 0) & ~0x1fffff


def tooltip_under_a_window_manager(failures):
    """The row under openbox: see the module's text."""
    xvfb, display = xvfb_server.start_xvfb("1024x768x24")
    env = dict(os.environ, DISPLAY=display)
    log_dir = tempfile.mkdtemp(prefix="idle-requests-")
    manager = cw.start_window_manager(display, os.path.join(log_dir, "openbox.log"))
    proc = subprocess.Popen([PROGRAM, "consent_long"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recording = None
    try:
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True, check=True, timeout=20).stdout
        manager_base = resource_base(check.split()[-1])
        windows = cw.wait_windows(display, lambda w: w if len(w) == 2 else None, 30, "the dialog and its question")
        # The question is the smaller window; its title bar is 40 pixels high.
        _, x, y, width, height = min(windows.values(), key=lambda r: r[3] * r[4])
        title = (x + 30, y + 10, 60, 20)
        away = (x + 30, y + height // 2, 60, 20)

        def hover(rect, count, what):
            move_until(env, rect, lambda: len(cw.visible_windows(display)) == count, what)
        hover(title, 3, "the tooltip of the question's cut title")
        hover(away, 2, "the tooltip's going")
        recording = Recording(env, skip_client=manager_base)
        start = recording.count()
        hover(title, 3, "the tooltip of the question's cut title, again")
        move_until(env, title, lambda: sum(map(recording.is_frame, recording.since(start))) >= FRAMES,
                   "%d frames with the tooltip" % FRAMES)
        asked = recording.since(start)
        # The toolkit's connection made the client's windows.
        toolkit = resource_base(next(iter(windows)))
        named = sorted(set(OWN_WINDOWS_QUIET[r[0]] for r, client in zip(asked, recording.clients_since(start))
                           if r[0] in OWN_WINDOWS_QUIET and client != toolkit))
        print("a tooltip under openbox: %d requests in %d frames%s" % (
            len(asked), sum(map(recording.is_frame, asked)), ", of which " + ", ".join(named) if named else ""),
            flush=True)
        if named:
            failures.append("a tooltip under openbox: asked %s" % named)
    finally:
        if recording:
            recording.stop()
        proc.kill()
        proc.wait()
        xvfb_server.stop_process(manager)
        xvfb_server.stop_xvfb(xvfb)


def main():
    xvfb, display = xvfb_server.start_xvfb("1024x768x24")
    env = dict(os.environ, DISPLAY=display)
    proc = subprocess.Popen([PROGRAM, "waiting"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    recording = None
    try:
        window = find_window(display, proc)
        if not window:
            raise SystemExit("FAIL: the dialog did not appear")
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env, capture_output=True,
                               text=True, check=True, timeout=20).stdout
        geometry = dict(line.split("=", 1) for line in shell.split())
        rect = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        # The client places its window once more in the frames after it
        # first shows it (a change of its own, which the server answers):
        # frames run for a moment before the quiet stretch is watched.
        settled = time.monotonic() + 1.5
        move_until(env, rect, lambda: time.monotonic() > settled, "a moment of frames")
        recording = Recording(env)
        named = quiet_stretch(recording, env, rect, "nothing changed")
        if named:
            failures.append("nothing changed: asked %s" % sorted(set(named)))
        for label, change, (kind, opcode) in CHANGES:
            start = recording.count()
            change(display)

            def read_again():
                # The reading, and a frame presented after it (its frame is over).
                read = False
                for request in recording.since(start):
                    major = request[0]
                    read = read or (kind == "core" and major == opcode) or \
                        (kind == "randr" and major == recording.extensions["RANDR"])
                    if read and recording.is_frame(request):
                        return True
                return False
            move_until(env, rect, read_again, "a new reading after the %s changed" % label)
            named = quiet_stretch(recording, env, rect, "after the %s changed" % label)
            if named:
                failures.append("after the %s changed: asked %s" % (label, sorted(set(named))))
    finally:
        if recording:
            recording.stop()
        proc.kill()
        proc.wait()
        xvfb_server.stop_xvfb(xvfb)
    tooltip_under_a_window_manager(failures)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
