"""Typing meant for another program, as the window tests type it with xdotool
into whatever window has the keyboard focus:

- streams at speed: a key every 150 ms, the stream's keys over and over,
  for as long as a window of the client comes up (KeyStream, AT_SPEED);
- a reader's streams: two or three keys 150 ms apart, a pause of one to two
  seconds in which the person reads their own program, then a key that would
  answer a question (type_steps, READER);

and what the other program (tests/e2e/x_session_probe: one "KEY <keysym>"
line per key press) received of them (received_keys).
"""
import os
import re
import subprocess
import threading
import time

from waits import generous

KEY_GAP = 0.15
# Where the test window draws its square unless told otherwise.
SQUARE = (40, 40)

# xdotool's key names; each stream's keys are typed over and over.
AT_SPEED = [
    ("Down Return", ["Down", "Return"]),
    ("Up Return", ["Up", "Return"]),
    ("Right Return", ["Right", "Return"]),
    ("Home Return", ["Home", "Return"]),
    ("End Return", ["End", "Return"]),
    ("Page Down Return", ["Next", "Return"]),
    ("space Down space", ["space", "Down", "space"]),
    ("Left Left Return", ["Left", "Left", "Return"]),
    ("Tab Return", ["Tab", "Return"]),
    ("Tab KP_Enter", ["Tab", "KP_Enter"]),
    ("letters, Return and space", ["l", "s", "Return", "a", "space"]),
]

# Typed once: a name is a key, a number a pause of that many seconds.
READER = [
    ("Up Up pause Return", ["Up", "Up", 1.5, "Return"]),
    ("Left Left pause Return", ["Left", "Left", 1.5, "Return"]),
    ("Down Down Down pause Return", ["Down", "Down", "Down", 1.5, "Return"]),
    ("Tab Tab Tab pause space", ["Tab", "Tab", "Tab", 1.5, "space"]),
    ("Tab Tab Tab pause KP_Enter", ["Tab", "Tab", "Tab", 1.5, "KP_Enter"]),
    ("Up pause Return", ["Up", 1.5, "Return"]),
    ("Right Right short pause Return", ["Right", "Right", 1.0, "Return"]),
    ("Down Down long pause space", ["Down", "Down", 2.0, "space"]),
]


def slug(label):
    """A stream's label as a part of a file name."""
    return re.sub(r"[^a-z0-9]+", "_", label.lower()).strip("_")


def press(display, key):
    """One key, pressed and released, into the window with the focus."""
    subprocess.run(["xdotool", "key", "--delay", "0", key], env=dict(os.environ, DISPLAY=display),
                   capture_output=True, timeout=20)


def type_steps(display, steps):
    """Types `steps` (key names, and pauses in seconds) with KEY_GAP between
    keys; returns the keys typed, in order."""
    typed = []
    for i, step in enumerate(steps):
        if isinstance(step, (int, float)):
            time.sleep(step)
            continue
        press(display, step)
        typed.append(step)
        if i + 1 < len(steps) and not isinstance(steps[i + 1], (int, float)):
            time.sleep(KEY_GAP)
    return typed


class KeyStream(threading.Thread):
    """Types `keys` in turn, one every KEY_GAP, into whatever window has the
    focus, until stopped; `typed` lists what it typed."""

    def __init__(self, display, keys):
        super().__init__(daemon=True)
        self.display, self.keys = display, keys
        self.halt = threading.Event()
        self.typed = []

    def run(self):
        while not self.halt.is_set():
            key = self.keys[len(self.typed) % len(self.keys)]
            press(self.display, key)
            self.typed.append(key)
            self.halt.wait(KEY_GAP)

    def stop(self):
        self.halt.set()
        self.join(30)


def received_keys(lines, start, send):
    """The keys the test window printed from line `start` of its output
    `lines` on, once it has taken every key the X server had for it when this
    was called; `send(line)` writes to the window's standard input.

    The window is asked twice to draw its square where it stands: it answers
    "MOVED" once the server has drawn it, which it asks for after every event
    the server had sent before (a round trip), and it prints the events it has
    read before it reads its next command, so the second answer comes after
    every such key was printed."""
    for _ in range(2):
        mark = len(lines)
        send("square %d %d" % SQUARE)
        if not wait_count(lines, "^MOVED %d %d$" % SQUARE, mark, 1):
            raise AssertionError("the test window did not answer on its standard input")
    return [line.split(" ", 1)[1] for line in lines[start:] if line.startswith("KEY ")]


def wait_count(lines, pattern, start, count, timeout=60):
    """Waits until `count` lines from `start` match `pattern`; whether they did."""
    regex = re.compile(pattern)
    deadline = time.monotonic() + generous(timeout)
    while time.monotonic() < deadline:
        if sum(1 for line in lines[start:] if regex.search(line)) >= count:
            return True
        time.sleep(0.05)
    return False
