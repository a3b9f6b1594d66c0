"""A private Xvfb server for one test.

The server picks a free display number itself (-displayfd), so tests that run
at the same time never race for a number; it is stopped by its own process.
Every server runs with -noreset: without it the server resets each time its
last client leaves and drops a client that connected in the same moment, which
a test polling with xdotool while the program under test starts can hit.

Also: the window manager a test starts on its server, waited for until it
handles a window's map (wait_window_manager), and what the server shows, for
the message of a failed set-up step (describe).
"""
import ctypes
import ctypes.util
import os
import re
import select
import subprocess
import sys
import tempfile
import time

from waits import generous


def start_xvfb(geometry="1280x1024x24", timeout=10, extra_args=(), attempts=3):
    """Starts Xvfb; returns (process, display name such as ":5") once a client
    can open that display. `extra_args` go to the server as they are, after
    -noreset (which also keeps monitors set up with xrandr after the last
    client leaves). A server that ends before it chose a display (seen
    once when several tests started servers at the same moment), or whose
    display no client can open, is replaced, up to `attempts` times; the error
    then tells what went wrong with the last one."""
    args = ["-noreset", *extra_args]
    for attempt in range(attempts):
        try:
            return _start_once(geometry, timeout, args)
        except XvfbEnded as e:
            if attempt + 1 == attempts:
                raise
            print("start_xvfb: %s; starting another server" % e, file=sys.stderr, flush=True)


class XvfbEnded(RuntimeError):
    pass


def _start_once(geometry, timeout, extra_args):
    read_end, write_end = os.pipe()
    # The server's messages go to a file, not a pipe nobody reads while it runs.
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", geometry, "-nolisten", "tcp", *extra_args],
                            stdout=subprocess.DEVNULL, stderr=log, pass_fds=(write_end,))
    os.close(write_end)
    try:
        text = b""
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], timeout)
            if not ready:
                raise RuntimeError("Xvfb did not start in time")
            chunk = os.read(read_end, 64)
            if not chunk:
                proc.wait()
                log.seek(0)
                said = log.read().decode(errors="replace").strip().splitlines()[-3:]
                raise XvfbEnded("Xvfb ended before it chose a display (status %s): %s" % (proc.returncode, " | ".join(said)))
            text += chunk
        display = ":" + text.decode().strip()
        _check_reachable(proc, display, timeout)
        return proc, display
    except Exception:
        proc.kill()
        proc.wait()
        raise
    finally:
        os.close(read_end)
        log.close()


def _check_reachable(proc, display, timeout):
    """A client must be able to open the display the server reported before
    a test uses it (a full connection, not only the socket)."""
    deadline = time.monotonic() + timeout
    while True:
        result = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
        if result.returncode == 0:
            return
        if proc.poll() is not None or time.monotonic() > deadline:
            raise XvfbEnded("Xvfb reported %s but a client could not open it (server %s): %s" %
                            (display, "ended" if proc.poll() is not None else "running",
                             result.stderr.decode(errors="replace").strip()))
        time.sleep(0.1)


def stop_xvfb(proc):
    """Stops a server made by start_xvfb, by its own process."""
    stop_process(proc)


def stop_process(proc):
    """Ends a process the test started, by its own pid: terminate, then kill
    after 10 s."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wait_window_manager(display, manager, timeout=60):
    """Returns once the window manager `manager` (its process) runs on
    `display`: it names its check window on the root window, and it has
    mapped a window of its own the moment that window asked, as it will map
    the test's windows.

    The name alone does not say that the manager handles requests: openbox
    names its check window before it reads its configuration and theme, and
    a map request that comes in that time is read into its own event queue
    at the end of its start-up, where it stays until the next event comes
    from the X server (seen with 8 tests started at once on 2 cores: a test
    window unmapped 20 s and more, mapped 0.05 s after a property changed on
    the root window). So the window asked for here is waited for with a
    property of the root window changed every half second, which the
    manager (that watches the root window's properties) is woken by; once
    it has mapped the window, it runs its event loop and reads every
    request as it comes. WaitError with what was seen after `timeout`
    seconds (waits.generous) or when the manager ends."""
    timeout = generous(timeout)
    deadline = time.monotonic() + timeout
    name = os.path.basename(manager.args[0]) if isinstance(manager.args, (list, tuple)) else str(manager.args)
    while True:
        if "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                         env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                                         timeout=20).stdout:
            break
        if manager.poll() is not None or time.monotonic() > deadline:
            raise WaitError("%s did not name its check window on %s within %.0f s (%s); %s" %
                            (name, display, timeout, _status(manager), describe(display)))
        time.sleep(0.1)
    xlib = _xlib()
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise WaitError("no connection to %s" % display)
    try:
        root = xlib.XDefaultRootWindow(connection)
        window = xlib.XCreateSimpleWindow(connection, root, 0, 0, 16, 16, 0, 0, 0)
        xlib.XStoreName(connection, window, b"window manager check")
        wake = xlib.XInternAtom(connection, b"_TEST_WAKE_WINDOW_MANAGER", False)
        xlib.XMapWindow(connection, window)
        xlib.XSync(connection, False)
        attributes = _WindowAttributes()
        asked = time.monotonic()
        wakes = 0
        while True:
            xlib.XGetWindowAttributes(connection, window, ctypes.byref(attributes))
            if attributes.map_state == _IS_VIEWABLE:
                break
            now = time.monotonic()
            if manager.poll() is not None or now > deadline:
                raise WaitError("%s did not map a window within %.0f s of its map request (woken %d times; %s); "
                                "%s" % (name, now - asked, wakes, _status(manager), describe(display)))
            if now >= asked + 0.5 * (wakes + 1):
                wakes += 1
                value = ctypes.c_long(wakes)
                xlib.XChangeProperty(connection, root, wake, 6, 32, 0, ctypes.byref(value), 1)  # CARDINAL, replace
                xlib.XSync(connection, False)
            time.sleep(0.02)
        xlib.XDestroyWindow(connection, window)
        xlib.XDeleteProperty(connection, root, wake)
        xlib.XSync(connection, False)
    finally:
        xlib.XCloseDisplay(connection)


class WaitError(AssertionError):
    pass


def _status(proc):
    return "running" if proc.poll() is None else "ended with exit %s" % proc.returncode


def describe(display, screenshot=None):
    """What the X server of `display` shows, for the message of a failed
    set-up step: its windows as `xwininfo -root -tree` lists them, the map
    state of each named one, and, when `screenshot` is a path, a screenshot
    of the whole screen saved there."""
    env = dict(os.environ, DISPLAY=display)
    parts = []
    try:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True,
                              timeout=20).stdout
        states = []
        for wid, name in re.findall(r"^\s+(0x[0-9a-f]+) \"([^\"]*)\"", tree, re.M):
            info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True,
                                  timeout=20).stdout
            state = re.search(r"Map State: (\w+)", info)
            states.append("%s %r %s" % (wid, name, state.group(1) if state else "gone"))
        parts.append("the named windows: %s" % ("; ".join(states) or "none"))
        parts.append("the X server's windows (xwininfo -root -tree):\n%s" % tree.strip())
    except (OSError, subprocess.SubprocessError) as e:
        parts.append("no list of the X server's windows: %s" % e)
    if screenshot:
        shot = subprocess.run(["import", "-display", display, "-window", "root", screenshot], capture_output=True,
                              timeout=60)
        parts.append("screenshot: %s" % (screenshot if shot.returncode == 0 else
                                         "none (%s)" % shot.stderr.decode(errors="replace").strip()))
    return "\n".join(parts)


_IS_VIEWABLE = 2


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def _xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    calls = {
        "XOpenDisplay": (ctypes.c_void_p, [ctypes.c_char_p]),
        "XCloseDisplay": (ctypes.c_int, [ctypes.c_void_p]),
        "XDefaultRootWindow": (ctypes.c_ulong, [ctypes.c_void_p]),
        "XCreateSimpleWindow": (ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                                 ctypes.c_ulong]),
        "XStoreName": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]),
        "XInternAtom": (ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
        "XMapWindow": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong]),
        "XSync": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
        "XGetWindowAttributes": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong,
                                                ctypes.POINTER(_WindowAttributes)]),
        "XChangeProperty": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                           ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]),
        "XDeleteProperty": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]),
        "XDestroyWindow": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong]),
    }
    for call, (restype, argtypes) in calls.items():
        getattr(xlib, call).restype = restype
        getattr(xlib, call).argtypes = argtypes
    return xlib
