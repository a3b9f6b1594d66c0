"""Steps of the held-press and tiled-window tests (press_release_test.py,
tiled_windows_test.py): a press held down whose word the client's log gives,
another program that takes the keyboard focus (it focuses its own window, or
maps a new one that the window manager focuses), another program's sent
ButtonRelease (Xlib's XSendEvent through ctypes), a slide of the pointer
off a window, and what the client's log and the screen tell of the outcome.

Every wait is bounded; a failed wait raises e2e.WaitError with what was seen.
"""
import ctypes
import ctypes.util
import os
import re
import subprocess
import time

import e2e_harness as e2e
import client_windows as cw
import consent_steps as cs
from client_log import TAKEN, VERDICT, log_mark, logged_since, region, xdotool

# What the client logs of the events it raises: the consent box's permission
# and the disconnect question's "Да" (the event's name as the client spells
# it, or spelt right).
PERMISSION = re.compile(r"AuthDecision<true>")
DISCONNECT = re.compile(r"Discon+ectDecision<true>")
# How far the person slides the pointer off a window before letting go, and
# in how many steps.
SLIDE = 300
SLIDE_STEPS = 10
# A press that the client took is held this long before another program acts.
HOLD_BEFORE_OTHER = 0.5
# New pictures of a question with a countdown (the consent box) that prove
# the client drew frames after an act: after the act went out, the first new
# picture may have been drawn from events read before it.
FRAMES_AFTER = 3


# ------------------------------------------------------------ presses
class HeldPress:
    """The left button pressed at `at` and held: `down` is when the press
    went out (the test's clock), `word` the client's log line on it once it
    came, `up` when the release went out. `release()` lets it go where the
    pointer is; the block lets it go if the row did not."""

    def __init__(self, s, at):
        self.s, self.at = s, at
        self.down = None
        self.word = None
        self.up = None

    def __enter__(self):
        self.mark = log_mark(self.s)
        xdotool(self.s, "mousemove", *self.at)
        xdotool(self.s, "mousedown", 1)
        self.down = time.monotonic()
        cw.acted()
        return self

    def wait_word(self):
        """The client's word on the press (its log); WaitError when none comes."""
        said = e2e.wait_until(lambda: logged_since(self.s, self.mark, VERDICT), 60, "the client's word on the press",
                              poll=0.02)
        self.word = said[0]
        return self.word

    def taken(self):
        return self.word is not None and TAKEN.search(self.word) is not None

    def release(self):
        if self.up is None:
            xdotool(self.s, "mouseup", 1)
            self.up = time.monotonic()
            cw.acted()

    def __exit__(self, *exc):
        self.release()
        return False


def slide(s, start, end, steps=SLIDE_STEPS, pause=0.03):
    """The person slides the pointer from `start` to `end` in `steps` moves."""
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool(s, "mousemove", x, y)
        time.sleep(pause)


def on_a_monitor(x, y, margin=10):
    return any(mx + margin <= x < mx + mw - margin and my + margin <= y < my + mh - margin
               for mx, my, mw, mh in (e2e.MAIN, e2e.LEFT))


def off_the_window(at, where, distance=SLIDE):
    """Where the person lets go: `distance` px from `at` (down, up, left or
    right, the first that lies on a monitor and off the window at `where`,
    (x, y, w, h)), else `distance` px past one of the window's edges."""
    x, y, w, h = where
    for dx, dy in ((0, 1), (0, -1), (-1, 0), (1, 0)):
        px, py = at[0] + dx * distance, at[1] + dy * distance
        inside = x <= px < x + w and y <= py < y + h
        if not inside and on_a_monitor(px, py):
            return px, py
    for px, py in ((x - distance, at[1]), (x + w + distance, at[1]), (at[0], y - distance), (at[0], y + h + distance)):
        if on_a_monitor(px, py):
            return px, py
    raise e2e.WaitError("no point %d px off the window at %s" % (distance, where))


# ------------------------------------------------------------ another program
class OtherWindow:
    """Another program's ordinary (managed) window, tests/e2e/x_session_probe,
    named `name`, over `rect`; `id` once it is mapped."""

    def __init__(self, s, name, rect):
        self.s, self.name = s, name
        self.process = e2e.Process(name, [s.probe_program] + [str(v) for v in rect] + ["managed", name],
                                   env=s.x_env(), stdin=True,
                                   log_path=os.path.join(s.out_dir, "%s_%s.log" % (s.name, name)))
        s.others.append(self.process)
        self.process.wait_line("^READY$", 20)
        self.id = e2e.wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--name", "^%s$" % name], env=s.x_env(), capture_output=True, text=True,
            timeout=20).stdout.split(), 60, "the window %s" % name, poll=0.02)[0]

    def close(self):
        if self.process in self.s.others:
            self.s.others.remove(self.process)
        self.process.stop()


def focus_taken_by(s, wid, what, gone=lambda: False, timeout=20):
    """Waits until window `wid` of another program holds the keyboard focus,
    or `gone()` says that the client's question went meanwhile (a client
    that takes the focus loss for a release answers it, and may take the
    focus back for its dialog). Returns (when the test saw the focus there,
    None) or (None, where the focus was when the question went); WaitError
    naming where the focus is otherwise."""
    def look():
        if cw.focused_window(s.display) == wid:
            return "focused"
        return "gone" if gone() else None
    try:
        seen = e2e.wait_until(look, timeout, "the focus on %s" % what, poll=0.01)
    except e2e.WaitError as e:
        raise e2e.WaitError("%s (the focus is on %s)" % (e, cw.focused_window(s.display)))
    if seen == "gone":
        return None, cw.focused_window(s.display)
    return time.monotonic(), None


def program_focuses(s, other, gone=lambda: False):
    """Another program gives its own window the keyboard focus (xdotool
    windowfocus: XSetInputFocus, past any window manager); returns as
    focus_taken_by does."""
    xdotool(s, "windowfocus", other.id)
    return focus_taken_by(s, other.id, "%s, focused by its program" % other.name, gone)


def program_maps_window(s, name, rect, gone=lambda: False):
    """Another program maps a new window, which the window manager focuses;
    returns the window and what focus_taken_by returns."""
    other = OtherWindow(s, name, rect)
    return other, focus_taken_by(s, other.id, "the new window %s, focused by the manager" % other.name, gone)


# ------------------------------------------------------------ a sent release
class _ButtonEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("button", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class _PropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xbutton", _ButtonEvent), ("xproperty", _PropertyEvent),
                ("pad", ctypes.c_long * 24)]


def _xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    xlib.XCheckWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.restype = ctypes.c_int
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return xlib


def _server_time(xlib, connection):
    """The X server's time now: the stamp of a zero-length property append
    on a window of our own (as ICCCM has a program learn it)."""
    root = xlib.XDefaultRootWindow(connection)
    window = xlib.XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0)
    try:
        property_change = 1 << 22  # PropertyChangeMask
        xlib.XSelectInput(connection, window, property_change)
        atom = xlib.XInternAtom(connection, b"FH_E2E_TIME", False)
        xlib.XChangeProperty(connection, window, atom, 31, 8, 2, None, 0)  # XA_INTEGER, PropModeAppend
        xlib.XFlush(connection)
        event = _Event()
        e2e.wait_until(lambda: xlib.XCheckWindowEvent(connection, window, property_change, ctypes.byref(event)), 20,
                       "the X server's stamp of a property change", poll=0.01)
        return event.xproperty.time
    finally:
        xlib.XDestroyWindow(connection, window)


def send_button_release(display, wid, at, button=1):
    """Another program sends a ButtonRelease of `button` (the first: the
    left) to the client's X window `wid`, at the screen point `at` (XSendEvent
    to the clients that select ButtonRelease there, stamped with the
    server's time now, the button's mask in its state as a real release has
    it). Returns once the X server has taken the request (XSync), with the
    stamp it carries."""
    geometry = cw.geometry(display, str(wid))
    if geometry is None:
        raise e2e.WaitError("the window %s is gone" % wid)
    xlib = _xlib()
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise e2e.WaitError("no connection to %s" % display)
    try:
        stamp = _server_time(xlib, connection)
        event = _Event()
        b = event.xbutton
        b.type = 5  # ButtonRelease
        b.send_event = 1
        b.window = int(wid)
        b.root = xlib.XDefaultRootWindow(connection)
        b.subwindow = 0
        b.time = stamp
        b.x, b.y = at[0] - geometry[0], at[1] - geometry[1]
        b.x_root, b.y_root = at
        b.state = 1 << (7 + button)  # Button<n>Mask: the button was down before this release
        b.button = button
        b.same_screen = 1
        button_release_mask = 1 << 3
        status = xlib.XSendEvent(connection, int(wid), False, button_release_mask, ctypes.byref(event))
        xlib.XSync(connection, False)
        if not status:
            raise e2e.WaitError("XSendEvent of a ButtonRelease to %s failed" % wid)
        return stamp
    finally:
        xlib.XCloseDisplay(connection)


# ------------------------------------------------------------ outcomes
def frames_after(s, wid, stop, count=FRAMES_AFTER, timeout=60):
    """Waits until the window `wid` (a question whose countdown changes every
    second) has been drawn anew `count` times, each picture differing from
    the one before it, while `stop()` stays false; returns False once it
    has, True as soon as `stop()` holds or the window goes."""
    seen = {"last": None, "new": 0}

    def look():
        if stop():
            return "stopped"
        where = cw.geometry(s.display, wid)
        if where is None or where[2] <= 0:
            return "stopped"
        picture = s.grab().crop(region(where)).tobytes()
        if seen["last"] is not None and picture != seen["last"]:
            seen["new"] += 1
        seen["last"] = picture
        return "drawn" if seen["new"] >= count else None

    return e2e.wait_until(look, timeout, "the window %s drawn anew %d times" % (wid, count), poll=0.1) == "stopped"


def answers(operator):
    """(times permitted, times refused or stopped) as the operator says."""
    return operator.process.count(operator.connected), operator.process.count(operator.refused)


def titled(s, title):
    """The client's visible window whose name begins with `title`, as
    (id, name, x, y, w, h), or None."""
    for wid, g in cw.visible_windows(s.display).items():
        if g[0].startswith(title):
            return (wid,) + tuple(g)
    return None


def question_buttons(s, wid, what, shot=None, timeout=60):
    """The question `wid`'s two buttons ((left: "Разрешить" or "Да"),
    (right, accent-outlined: "Запретить" or "Нет")) where a fresh screenshot
    shows them within the window as it now stands."""
    def found(image):
        where = cw.geometry(s.display, wid)
        return where and e2e.consent_buttons(image, region(where))
    return s.wait_screen(found, timeout, "the buttons of %s" % what, name=shot)


def give_focus_by_click(s, box):
    """A click on the question's text (no button there), once read, gives it
    the keyboard (consent_steps.give_focus_by_click); returns when the
    click went out and when the test saw the focus on the question."""
    clicked = cs.give_focus_by_click(s, box)
    return clicked, time.monotonic()


def outcome(s, operator, wid):
    """What came of a click on the consent box `wid` that went out before
    this is called: "permitted" or "refused" as the operator hears it, or
    "open" when the box, drawn anew FRAMES_AFTER times since (its countdown
    changes every second), still stands unanswered a while later."""
    if not frames_after(s, wid, lambda: sum(answers(operator))):
        time.sleep(cs.SETTLE_SECONDS)
        if not sum(answers(operator)):
            return "open"
    e2e.wait_until(lambda: sum(answers(operator)), 120, "the operator's answer")
    return "permitted" if answers(operator)[0] else "refused"


# ------------------------------------------------------------ buttons on a screenshot
def outlined(image, colour, area):
    """(left, top, right, bottom) of each button outlined in `colour` within
    `area` (left, top, right, bottom): a run of the exact colour along a
    row, at least 60 pixels long, with one as long 12 to 40 rows below it
    (the outline's straight top and bottom edges; buttons side by side on
    one row are told apart by their runs)."""
    left, top, right, bottom = area
    left, top = max(0, left), max(0, top)
    right, bottom = min(image.width, right), min(image.height, bottom)
    pixels = image.load()
    runs = []
    for y in range(top, bottom):
        start = None
        for x in range(left, right + 1):
            inside = x < right and pixels[x, y] == colour
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start >= 60:
                    runs.append((start, x - 1, y))
                start = None
    boxes = []
    for x0, x1, y in runs:
        below = [r for r in runs if abs(r[0] - x0) <= 2 and abs(r[1] - x1) <= 2 and 12 <= r[2] - y <= 40]
        # A line two pixels thick is one edge: its lower row starts no box.
        above = [r for r in runs if abs(r[0] - x0) <= 2 and abs(r[1] - x1) <= 2 and 0 < y - r[2] <= 2]
        if below and not above:
            boxes.append((x0, y, x1, max(r[2] for r in below)))
    return boxes


def centre(box):
    return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)


def update_button(image, area):
    """The centre of the connection dialog's "Обновить" within `area`: the
    right one of the two buttons in the plain outline colour that stand on
    one row ("Скопировать", "Обновить"), or None."""
    boxes = outlined(image, e2e.PLAIN_OUTLINE, area)
    pairs = [(a, b) for a in boxes for b in boxes if a[2] < b[0] and abs((a[1] + a[3]) - (b[1] + b[3])) <= 4]
    return centre(pairs[0][1]) if len(pairs) == 1 else None


def buttons_drawn(image, area):
    """Every button outline, plain or accent, within `area`."""
    return outlined(image, e2e.PLAIN_OUTLINE, area) + outlined(image, e2e.ACCENT_OUTLINE, area)


def question_pair(image, area):
    """((left button's centre), (right button's centre)) of a question within
    `area`: "Запретить" (or "Нет"), the one button outlined in the accent
    colour, and the nearest button in the plain outline colour left of it
    on its row ("Разрешить", "Да"); None while they are not both drawn."""
    accent = outlined(image, e2e.ACCENT_OUTLINE, area)
    if len(accent) != 1:
        return None
    right = accent[0]
    plain = [b for b in outlined(image, e2e.PLAIN_OUTLINE, area)
             if b[2] < right[0] and abs((b[1] + b[3]) - (right[1] + right[3])) <= 4]
    return (centre(max(plain, key=lambda b: b[2])), centre(right)) if plain else None
