"""Steps of the consent question's window tests (consent_keys_test.py,
consent_clicks_test.py): the other program's window over the connection
dialog, an operator's question asked and ended, and the checks that a
question typed or clicked at answered nothing and stands above the other
program's window, whole and without the focus."""
import os
import subprocess
import time

import e2e_harness as e2e
import session_checks
import client_windows as cw
import key_streams as ks

DIALOG = "Фархэнд"
# The focus ring's colour (views/palette.h: the title band's blue).
RING = (0, 63, 96)
# The test window's ground (tests/e2e/x_session_probe.cpp).
PROBE_GREY = (64, 64, 64)
# How long an outcome that must not come is watched for.
SETTLE_SECONDS = 2.0
# What a person clicks to give the question the focus: its text, below the title bar.
TEXT_DY = 70


def question_window(display):
    """(id, name, x, y, width, height) of the one visible client window that is
    not the dialog, or None."""
    windows = cw.visible_windows(display)
    boxes = [(wid,) + g for wid, g in windows.items() if g[0] != DIALOG]
    return boxes[0] if len(boxes) == 1 else None


class Other:
    """The other program: the test window over the connection dialog."""

    def __init__(self, s, dialog):
        _, x, y, w, h = dialog
        margin = 60
        self.process = s.start_probe((max(0, x - margin), max(0, y - margin), w + 2 * margin, h + 2 * margin),
                                     managed=True)
        self.id = e2e.wait_until(lambda: os.popen("DISPLAY=%s xdotool search --name '^x_session_probe$'" % s.display)
                                 .read().split(), 60, "the test window")[0]
        self.display = s.display

    def focus(self):
        """The person turns to the other program: its window comes to the
        front with the focus."""
        cw.bring_forward(self.display, self.id)

    def mark(self):
        return self.process.mark()

    def keys_since(self, mark):
        return ks.received_keys(self.process.lines, mark, self.process.send)


def shows_whole(image, box):
    """Whether the screenshot shows the question `box` (id, name, x, y, w, h)
    whole over the test window: its buttons are drawn and next to none of its
    pixels are the test window's ground."""
    _, _, x, y, w, h = box
    if e2e.consent_buttons(image, (x, y, x + w, y + h)) is None:
        return False
    crop = image.crop((x, y, x + w, y + h))
    grey = sum(1 for p in crop.getdata() if p == PROBE_GREY)
    return grey < w * h // 100


def unanswered(s, checks, what, operator, other, mark, typed, shot, held=False):
    """The checks of a stream typed for the other program as the question came
    up: every key reached it (`held`: the one key of `typed` was held down, and
    the server repeats it), nothing was answered, and the question stays open
    above it without the focus."""
    d = s.display
    time.sleep(SETTLE_SECONDS)
    received = other.keys_since(mark)
    if held:
        every = bool(received) and set(received) == set(typed)
    else:
        every = received == typed
    checks.check(every, "%s: the test window received every key (%d of %d%s)" %
                 (what, len(received), len(typed), "" if every else "; typed %s, received %s" % (typed, received)))
    box = question_window(d)
    checks.check(operator.process.count(operator.connected) == 0 and
                 operator.process.count(operator.refused) == 0 and box is not None,
                 "%s: the operator is neither permitted nor refused, the question stays open (permitted %d, "
                 "refused %d)" % (what, operator.process.count(operator.connected),
                                  operator.process.count(operator.refused)))
    if box is None:
        return
    focused = cw.focused_window(d)
    checks.check(focused == other.id, "%s: the question does not take the focus, the test window keeps it "
                 "(focus on %s, question %s, test window %s)" % (what, focused, box[0], other.id))
    above, order = cw.stands_above(d, box[0], other.id)
    checks.check(above, "%s: the question stands above the test window (%s; question %s, test "
                 "window %s)" % (what, order, box[0], other.id))
    image = s.screenshot(shot)
    checks.check(shows_whole(image, box), "%s: the screenshot %s_%s.png shows the whole question over the test "
                 "window" % (what, s.name, shot))


def start_operator(s, code, label):
    """An operator that asks for `code`, once the person has left the client
    alone for a while (its question comes up on its own); it remembers how
    many times the client had registered before it asked."""
    cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label=label, timeout_s=600)
    operator.known = known
    return operator


def answer_and_wait(s, operator):
    """Ends the operator's request whatever came of it: an open question is
    refused by a person's click, a connected operator quits. Returns the
    client's next connection code (the client registers anew once the
    request or the session has ended)."""
    answered = operator.process.count(operator.connected) + operator.process.count(operator.refused)
    # An operator that has ended unanswered was refused when its question ran out of time.
    if not answered and operator.process.proc.poll() is None:
        try:
            _, refuse_at = s.wait_screen(e2e.consent_buttons, 60, "the consent box")
            s.click(*refuse_at)
            operator.process.wait_line(operator.refused, 120)
        except e2e.WaitError:
            s.screenshot("refuse_failed")
            raise
    elif operator.process.count(operator.connected):
        operator.quit()
    return s.wait_code(120, operator.known)


def ask(s, code, label):
    """An operator asks; returns it with its question once that shows."""
    operator = start_operator(s, code, label)
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the question", poll=0.05)
    return operator, box


def give_focus_by_click(s, box):
    """A person's click on the question's text (no button there), as one
    gives a window the focus, once the question has been read: the client
    shows it as a window that takes no input, and only a click it takes (not
    one within its first second) gives it the keyboard. Returns once the
    question has the focus, with the time the click was sent."""
    d = s.display
    _, _, x, y, w, _ = box
    time.sleep(cw.READ_SECONDS)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + TEXT_DY), "click", "1"], env=s.x_env(),
                   timeout=20)
    cw.acted()
    e2e.wait_until(lambda: cw.focused_window(d) == box[0], 60, "the focus on the clicked question", poll=0.02)
    return clicked


def disconnect_button(image, region):
    """The centre of the dialog's one plain button ("Отключиться") within `region`, or None."""
    boxes = [b for b in e2e._boxes(image, e2e.PLAIN_OUTLINE, region) if b[2] - b[0] > 60 and b[3] - b[1] > 12]
    if len(boxes) != 1:
        return None
    b = boxes[0]
    return ((b[0] + b[2]) // 2, (b[1] + b[3]) // 2)


# The device through which xdotool presses its buttons (XTest's pointer).
XTEST_POINTER = "Virtual core XTEST pointer"


def device_button_map(display, device, mapping=None):
    """The button map of the X input device named `device` (a device's own
    map, which the X server applies before the core pointer mapping), as a
    list; sets it to `mapping` first when given (its first buttons; the rest
    keep theirs). Raises AssertionError when the device is not found or
    the server refuses the map (a button held down)."""
    import ctypes
    import ctypes.util

    class DeviceInfo(ctypes.Structure):
        _fields_ = [("id", ctypes.c_ulong), ("type", ctypes.c_ulong), ("name", ctypes.c_char_p),
                    ("num_classes", ctypes.c_int), ("use", ctypes.c_int), ("inputclassinfo", ctypes.c_void_p)]

    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xi = ctypes.CDLL(ctypes.util.find_library("Xi") or "libXi.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xi.XListInputDevices.restype = ctypes.POINTER(DeviceInfo)
    xi.XListInputDevices.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    xi.XFreeDeviceList.argtypes = [ctypes.POINTER(DeviceInfo)]
    xi.XOpenDevice.restype = ctypes.c_void_p
    xi.XOpenDevice.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xi.XCloseDevice.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    xi.XGetDeviceButtonMapping.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint]
    xi.XSetDeviceButtonMapping.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    connection = xlib.XOpenDisplay(display.encode())
    assert connection, "no connection to the X server %s" % display
    try:
        count = ctypes.c_int(0)
        devices = xi.XListInputDevices(connection, ctypes.byref(count))
        try:
            ids = [devices[i].id for i in range(count.value) if devices[i].name == device.encode()]
        finally:
            if devices:
                xi.XFreeDeviceList(devices)
        assert ids, "no input device named %r on %s" % (device, display)
        handle = xi.XOpenDevice(connection, ids[0])
        assert handle, "the input device %r did not open" % device
        try:
            buffer = ctypes.create_string_buffer(256)
            n = xi.XGetDeviceButtonMapping(connection, handle, buffer, 256)
            current = list(buffer.raw[:n])
            if mapping is not None:
                wanted = list(mapping) + current[len(mapping):]
                status = xi.XSetDeviceButtonMapping(connection, handle, bytes(wanted), len(wanted))
                assert status == 0, "the X server refused the button map %s of %r (status %d)" % (
                    wanted, device, status)
                n = xi.XGetDeviceButtonMapping(connection, handle, buffer, 256)
                current = list(buffer.raw[:n])
            return current
        finally:
            xi.XCloseDevice(connection, handle)
    finally:
        xlib.XCloseDisplay(connection)
