"""The client's windows as the window system sees them: each interface window
(the connection dialog, the question boxes, the file copy dialog) is a
platform window of its own, of WM_CLASS "far-hand-client", named by its title;
the host window ("FarhandClient") is never shown. Also a real window manager
(openbox) for the tests that run under one, and the work area a test sets on a
bare X server.

Every wait is bounded; a failed wait raises WaitError with what was seen.
"""
import os
import re
import subprocess
import time

from waits import generous

HOST_NAME = "FarhandClient"
# openbox with its defaults (an empty configuration file would be an error it shows in a window).
OPENBOX = ["openbox", "--sm-disable", "--config-file",
           os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbox-rc.xml")]
# i3, a tiling manager, with its defaults (fixed-size and transient windows
# float); i3-msg talks to it through the socket it names on the root window.
I3 = ["i3", "-c", os.path.join(os.path.dirname(os.path.abspath(__file__)), "i3-config")]
# The window managers a test may run under, by name: openbox, metacity
# (another focus model) without its compositor, "picom": openbox with a
# compositing manager beside it (COMPOSITORS), under which the X server
# reports every window as unobscured, and "i3", a tiling manager.
WINDOW_MANAGERS = {
    "openbox": OPENBOX,
    "metacity": ["metacity", "--sm-disable", "--compositor=none"],
    "picom": OPENBOX,
    "i3": I3,
}
# The compositing manager a mode of WINDOW_MANAGERS runs beside its window
# manager: picom drawing with XRender, without a configuration file (no
# shadows, no fading: its defaults).
COMPOSITORS = {
    "picom": ["picom", "--backend", "xrender", "--config", "/dev/null"],
}
# The selection a compositing manager of screen 0 owns while it runs.
COMPOSITOR_SELECTION = "_NET_WM_CM_S0"


class WaitError(AssertionError):
    pass


def _run(display, args):
    return subprocess.run(args, env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                          timeout=20)


def visible_windows(display):
    """{window id: (name, x, y, width, height)} of the client's visible
    platform windows."""
    ids = _run(display, ["xdotool", "search", "--onlyvisible", "--classname", "^far-hand-client$"]).stdout.split()
    found = {}
    for wid in ids:
        name = _run(display, ["xdotool", "getwindowname", wid]).stdout.rstrip("\n")
        shell = _run(display, ["xdotool", "getwindowgeometry", "--shell", wid]).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        if {"X", "Y", "WIDTH", "HEIGHT"} <= set(values):
            found[wid] = (name, int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
    return found


def host_visible(display):
    """Whether a window named like the hidden host window is visible."""
    return bool(_run(display, ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % HOST_NAME]).stdout.split())


def wait_windows(display, predicate, timeout, what):
    """Polls visible_windows until predicate(windows) gives a true value,
    which is returned (see waits.generous for `timeout`)."""
    timeout = generous(timeout)
    deadline = time.monotonic() + timeout
    windows = {}
    while time.monotonic() < deadline:
        windows = visible_windows(display)
        value = predicate(windows)
        if value:
            return value
        time.sleep(0.2)
    raise WaitError("no %s within %.0f s; the client's windows: %s" % (what, timeout, windows))


def named(windows, name):
    """(id, x, y, width, height) of the visible window called `name`, or None."""
    for wid, (title, x, y, w, h) in windows.items():
        if title == name:
            return (wid, x, y, w, h)
    return None


def near(rect, expected):
    """(x, y, width, height) equal to `expected` but for a pixel of rounding in the position."""
    return tuple(rect[2:]) == tuple(expected[2:]) and all(abs(a - b) <= 1 for a, b in zip(rect[:2], expected[:2]))


def focused_window(display):
    """The id of the window with the keyboard focus ("" when none)."""
    return _run(display, ["xdotool", "getwindowfocus", "-f"]).stdout.strip()


def net_wm_state(display, wid):
    return _run(display, ["xprop", "-id", wid, "_NET_WM_STATE"]).stdout


def i3_msg(display, *command):
    """Runs an i3 command (`i3-msg` with `command`) on the i3 of `display`;
    the completed process."""
    return _run(display, ["i3-msg"] + list(command))


def has_window_manager(display):
    return "window id" in _run(display, ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout


def stacking(display):
    """The root window's children bottom to top: the X server's stacking
    order of the top-level windows (a window manager's frames, and
    override-redirect windows, which no manager stacks)."""
    # xwininfo lists the children top first.
    out = _run(display, ["xwininfo", "-root", "-children"]).stdout
    return [str(int(v, 16)) for v in reversed(re.findall(r"^\s+(0x[0-9a-fA-F]+)\s", out, re.M))]


def toplevel(display, wid):
    """The root window's child that holds window `wid` (its window manager's
    frame, or the window itself), or None when it is gone."""
    for _ in range(16):
        out = _run(display, ["xwininfo", "-children", "-id", wid]).stdout
        root = re.search(r"Root window id: (0x[0-9a-fA-F]+)", out)
        parent = re.search(r"Parent window id: (0x[0-9a-fA-F]+)", out)
        if not root or not parent:
            return None
        if parent.group(1) == root.group(1):
            return wid
        wid = str(int(parent.group(1), 16))
    return None


def stands_above(display, upper, lower):
    """(whether window `upper` stands above window `lower`, what was seen):
    in the X server's stacking order of their top-level windows and, for the
    windows a window manager manages, in its own list as well."""
    order = stacking(display)
    tops = (toplevel(display, upper), toplevel(display, lower))
    above = all(t in order for t in tops) and order.index(tops[0]) > order.index(tops[1])
    seen = "top-level windows %s over %s, %s in the server's order bottom to top %s" % (
        tops[0], tops[1], "above" if above else "not above", order)
    if has_window_manager(display):
        managed = window_ids(_run(display, ["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout)
        if upper in managed and lower in managed:
            listed = managed.index(upper) > managed.index(lower)
            above = above and listed
            seen += "; the manager's list bottom to top %s" % managed
    return above, seen


def geometry(display, wid):
    """(x, y, width, height) of a window on the screen (inside a window
    manager's frame), or None when it is gone."""
    out = _run(display, ["xwininfo", "-id", wid]).stdout
    values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out,
                             re.M))
    if len(values) != 4:
        return None
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def covers(outer, inner):
    """Whether rectangle `outer` (x, y, width, height) covers all of `inner`."""
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and outer[0] + outer[2] >= inner[0] + inner[2] and
            outer[1] + outer[3] >= inner[1] + inner[3])


def selection_owner(display, selection):
    """The window that owns the X selection named `selection` on `display`
    (0 when none does), asked of the X server through Xlib."""
    xlib = _xlib()
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        return 0
    try:
        return xlib.XGetSelectionOwner(connection, xlib.XInternAtom(connection, selection.encode(), False))
    finally:
        xlib.XCloseDisplay(connection)


def raise_as_pager(display, wid):
    """Asks the window manager to raise window `wid` above its siblings, as
    a pager does (_NET_RESTACK_WINDOW from a pager); the focus stays where it
    is."""
    import ctypes

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    xlib = _xlib()
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise WaitError("no connection to %s" % display)
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(wid)
        event.xclient.message_type = xlib.XInternAtom(connection, b"_NET_RESTACK_WINDOW", False)
        event.xclient.format = 32
        event.xclient.data[0] = 2  # from a pager
        event.xclient.data[1] = 0  # no sibling
        event.xclient.data[2] = 0  # Above
        substructure = (1 << 19) | (1 << 20)  # SubstructureNotifyMask | SubstructureRedirectMask
        xlib.XSendEvent(connection, xlib.XDefaultRootWindow(connection), False, substructure, ctypes.byref(event))
        xlib.XSync(connection, False)
    finally:
        xlib.XCloseDisplay(connection)


def _xlib():
    import ctypes
    import ctypes.util
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def set_workarea(display, x, y, width, height):
    """Publishes a work area on the root window, as a window manager with a
    panel would."""
    _run(display, ["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                   "%d, %d, %d, %d" % (x, y, width, height)])


def start_window_manager(display, log_path):
    """Starts openbox on `display` (the test stops it by its process); returns
    the process once the manager maps windows as they ask
    (xvfb.wait_window_manager: announced on the root window and past its
    start-up)."""
    import xvfb
    log = open(log_path, "w")
    proc = subprocess.Popen(OPENBOX,
                            env=dict(os.environ, DISPLAY=display), stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)
    try:
        xvfb.wait_window_manager(display, proc, timeout=20)
    except AssertionError as e:
        proc.kill()
        proc.wait()
        raise WaitError("openbox did not start on %s (see %s): %s" % (display, log_path, e))
    return proc


# A window of the client takes a click once it has been on the screen for a
# second, and keys once the person gave it the focus and it has held it for a
# second with no key pressed (views/button_focus.h), as a person reads a
# window before answering it. A click meant to press a button first gives the
# window under the pointer the focus and waits this long, with room for a
# loaded machine's slow frames.
READ_SECONDS = 2.5


# A window that the person opens by an act in the client (a question asked by
# a click on its dialog) takes the keyboard focus; one the client shows on its
# own takes no input until a click on it. A test that asks for a question
# lets this long pass after its last act in the client (`acted`), as a
# person who left the client alone.
QUIET_SECONDS = 3.5
_last_act = [float("-inf")]


def acted():
    """Notes a click or key of the person in one of the client's windows."""
    _last_act[0] = time.monotonic()


def wait_quiet():
    """Returns once the person's last act in the client is QUIET_SECONDS ago."""
    time.sleep(max(0.0, _last_act[0] + QUIET_SECONDS - time.monotonic()))


def window_ids(text):
    """The window ids listed in an xprop line, as xdotool prints them (decimal)."""
    return [str(int(v, 16)) for v in text.split("#", 1)[-1].replace(",", " ").split() if v.startswith("0x")]


def window_at(display, x, y):
    """Moves the pointer to (x, y); the id of the window under it: the
    client's window there (the topmost of them, not a window manager's frame
    around it), else whatever X names, "" when none."""
    _run(display, ["xdotool", "mousemove", str(x), str(y)])
    out = _run(display, ["xdotool", "getmouselocation", "--shell"]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    wid = values.get("WINDOW", "")
    windows = visible_windows(display)
    if wid in windows:
        return wid
    under = [w for w, (_, wx, wy, ww, wh) in windows.items() if wx <= x < wx + ww and wy <= y < wy + wh]
    if not under:
        return wid
    order = window_ids(_run(display, ["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout)
    under.sort(key=lambda w: order.index(w) if w in order else -1)
    return under[-1]


def focus(display, wid, timeout=120):
    """Gives `wid` the keyboard focus, through the window manager when one
    runs, and waits until it has it."""
    if focused_window(display) == wid:
        return
    if "window id" in _run(display, ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout:
        _run(display, ["xdotool", "windowactivate", wid])
    else:
        _run(display, ["xdotool", "windowfocus", wid])
    deadline = time.monotonic() + timeout
    while focused_window(display) != wid:
        if time.monotonic() > deadline:
            raise WaitError("no focus on window %s within %.0f s (focus on %s)" % (wid, timeout,
                                                                                  focused_window(display)))
        time.sleep(0.1)


def bring_forward(display, wid):
    """The person turns to window `wid`: it is raised above the others and
    given the focus (a window manager raises the window it activates; without
    one, it is raised here)."""
    if not has_window_manager(display):
        _run(display, ["xdotool", "windowraise", wid])
    focus(display, wid)


def takes_input(display, wid):
    """Whether window `wid` takes input (the input field of its WM_HINTS; a
    window without the field takes it). The client shows a window it opens on
    its own as one that takes none, until a click on it that it takes."""
    return "input focus: False" not in _run(display, ["xprop", "-id", wid, "WM_HINTS"]).stdout


def settle(display, x, y):
    """Readies a click at (x, y): the window there has the focus (unless it
    takes no input: the click gives it the keyboard) and has been read for
    READ_SECONDS."""
    wid = window_at(display, x, y)
    if wid and wid != "0" and takes_input(display, wid):
        focus(display, wid)
    time.sleep(READ_SECONDS)


def click(display, x, y, read_first=True):
    """A click at (x, y); `read_first`: as a person clicks, once the window
    there has been read (settle)."""
    if read_first:
        settle(display, x, y)
    _run(display, ["xdotool", "mousemove", str(x), str(y), "click", "1"])
    acted()


def drag(display, start, end, arrived, steps=8, timeout=20):
    """Presses the left button at `start`, moves to `end` in steps, waits until
    `arrived()` holds (the client has followed the pointer) and releases; a
    release before the client drew the last move would end the drag early."""
    _run(display, ["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"])
    try:
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            _run(display, ["xdotool", "mousemove", str(x), str(y)])
        timeout = generous(timeout)
        deadline = time.monotonic() + timeout
        while not arrived():
            if time.monotonic() > deadline:
                raise WaitError("the drag to %s did not arrive within %.0f s" % (end, timeout))
            time.sleep(0.2)
    finally:
        _run(display, ["xdotool", "mouseup", "1"])
        acted()
