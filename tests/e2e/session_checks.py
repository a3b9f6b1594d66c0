"""The checks of one whole session, run the same way with either operator:
tools/operator (C++, built from the operator-side stages) and the aiortc
operator (Python, its own wire forms). Each driver below turns the session's
steps into its operator's commands and reads its operator's output lines.
"""
import json
import os
import re
import sys
import time

import e2e_harness as e2e

RED, GREY = (255, 0, 0), (64, 64, 64)
SQUARE = 96
# Where the test window's square goes while the stream runs; the last place
# is the one the decoded frames must show, the first one must be ground again.
SQUARE_PLACES = [(300, 200), (500, 120), (600, 400)]
KEY_A = 48  # the operator's key code of A
LEFT_BUTTON = 1
STREAM_SECONDS = 3.0
MIN_FRAMES = 20


class CppOperator:
    """tools/operator: commands as text lines on its stdin."""

    connected = "^CONNECTED$"
    refused = "^STOPPED$"
    cursor = r"^RECV .*Cursor"
    packet = "^PACKET "

    def __init__(self, session, code, packets, label="operator", timeout_s=60):
        self.process = session.start_operator(code, save_packets=packets, label=label, timeout_s=timeout_s)

    displays = r"^RECV .*ClientDisplayConfigurationChanged"

    def select_display(self, index):
        # The client's session takes a selection once it has announced its
        # displays, which it does as its session starts.
        self.process.wait_line(self.displays, 20)
        self.process.send("display %d" % index)
        self.process.send("keyframe")

    def mouse(self, x, y, pressed=False, button=0):
        self.process.send("mouse %d %d %d %d" % (x, y, 1 if pressed else 0, button))

    def key(self, code, pressed):
        self.process.send("key %d %d" % (code, 1 if pressed else 0))

    def quit(self):
        self.process.send("quit")


class AiortcOperator:
    """tools/aiortc-operator: peer records as JSON lines on its stdin."""

    connected = "^STATUS connection-ready$"
    refused = "^STATUS consent [^0]"
    cursor = r'^\{"type": "MouseCursor"'
    packet = "^PACKET "

    def __init__(self, session, code, packets, label="aiortc_operator"):
        self.process = session.start_aiortc_operator(code, save_packets=packets, label=label)

    def _send(self, kind, **fields):
        fields["type"] = kind
        self.process.send(json.dumps(fields))

    displays = r'^\{"type": "ClientDisplayConfigurationChanged"'

    def select_display(self, index):
        self.process.wait_line(self.displays, 20)
        self._send("SelectActiveDisplay", mIndex=index)
        self._send("RtpKeyframeRequest")

    def mouse(self, x, y, pressed=False, button=0):
        self._send("MouseState", x=x, y=y, pressed=pressed, button=button, wheelDelta=0)

    def key(self, code, pressed):
        self._send("KeyboardState", key=code, pressed=pressed)

    def quit(self):
        try:
            self.process.proc.stdin.close()
        except OSError:
            pass  # it has ended on its own


def consent(s, name):
    """Waits for the consent box; saves it as screenshot `name`; returns
    (permit centre, refuse centre)."""
    return s.wait_screen(e2e.consent_buttons, 60, "the consent box", name=name)


def check_step(checks, what, step):
    """Runs `step` (a bounded wait) as the check `what`."""
    try:
        step()
        return checks.check(True, what)
    except AssertionError as e:  # a WaitError of the harness or of client_windows
        return checks.check(False, "%s: %s" % (what, e))


def join_and_permit(s, driver, code, packets=None, screenshot=None, label=None):
    """An operator of `driver` joins `code`; the consent box's permit button
    is clicked and the operator's connected line awaited. Returns the driver."""
    kwargs = {"label": label} if label else {}
    operator = driver(s, code, packets, **kwargs)
    permit, _ = consent(s, screenshot)
    s.click(*permit)
    operator.process.wait_line(operator.connected, 30)
    s.wait_screen(lambda im: e2e.consent_buttons(im) is None, 10, "the consent box closing")
    return operator


def whole_session(s, driver, checks):
    """Issue's first session: consent by click, the stream of display 0, a
    moved region, pointer, click, key and cursor shape."""
    s.wait_window()
    code = s.wait_code()
    checks.check(re.fullmatch(r"[1-9][0-9]{8}", code) is not None,
                 "the client registered with a nine-digit code (%s)" % code)
    s.wait_screen(lambda im: len(im.getcolors(1 << 16) or []) > 8, 30, "the client's window", name="waiting")
    probe = s.start_probe()

    packets = s.scratch("packets.h264")
    # The operator is given the code as the window shows it, spaces and all.
    operator = join_and_permit(s, driver, e2e.shown_code(code), packets, "consent")
    checks.check(True, "a click on the permit button connects the operator")

    # The stream of display 0 while the square moves, from the selection on.
    operator.process.wait_line(operator.displays, 20)
    mark = operator.process.mark()
    started = time.monotonic()
    operator.select_display(0)
    for x, y in SQUARE_PLACES:
        time.sleep(0.5)
        probe.send("square %d %d" % (x, y))
    probe.wait_line("^MOVED %d %d$" % SQUARE_PLACES[-1], 5)
    time.sleep(max(0.0, STREAM_SECONDS - (time.monotonic() - started)))
    arrived = operator.process.count(operator.packet, mark)
    s.screenshot("connected")
    snapshot = s.scratch("first_seconds.h264")
    data = b""
    if os.path.exists(packets):
        with open(packets, "rb") as f:
            data = f.read()
    with open(snapshot, "wb") as g:
        g.write(data)
    frames = e2e.decode_h264(snapshot)
    print("packets in %.0f s: %d, decoded frames: %d" % (STREAM_SECONDS, arrived, len(frames)), flush=True)
    checks.check(len(frames) >= MIN_FRAMES, "at least %d frames decoded within %.0f s (%d)" %
                 (MIN_FRAMES, STREAM_SECONDS, len(frames)))
    sizes = {f.size for f in frames}
    checks.check(sizes == {(e2e.MAIN[2], e2e.MAIN[3])}, "every frame has display 0's size: %s" % sizes)
    if frames:
        last = frames[-1]
        last.save(os.path.join(s.out_dir, "%s_decoded_last.png" % s.name))
        x, y = SQUARE_PLACES[-1]
        inside = e2e.patch_mean(last, (x + 16, y + 16, x + SQUARE - 16, y + SQUARE - 16))
        x0, y0 = SQUARE_PLACES[0]
        old = e2e.patch_mean(last, (x0 + 16, y0 + 16, x0 + SQUARE - 16, y0 + SQUARE - 16))
        checks.check(e2e.near(inside, RED, 40), "the moved square shows at its new place: %s" % (inside,))
        checks.check(e2e.near(old, GREY, 40), "its old place shows the ground again: %s" % (old,))

    # Input: a move, a click in the test window, a typed key, the cursor.
    operator.mouse(150, 100)
    want = (e2e.MAIN[0] + 150, e2e.MAIN[1] + 100)
    check_step(checks, "a mouse message moves the X pointer to %s" % (want,),
               lambda: e2e.wait_until(lambda: s.pointer() == want, 5, "the pointer at %s" % (want,)))
    mark_probe = probe.mark()
    operator.mouse(210, 160, True, LEFT_BUTTON)
    operator.mouse(210, 160, False, LEFT_BUTTON)
    check_step(checks, "a click reaches the test window at its place",
               lambda: probe.wait_line("^BUTTON 1 210 160$", 5, mark_probe))
    operator.key(KEY_A, True)
    operator.key(KEY_A, False)
    check_step(checks, "a typed key arrives in the test window", lambda: probe.wait_line("^KEY a$", 5, mark_probe))
    check_step(checks, "the cursor shape arrives at the operator",
               lambda: operator.process.wait_line(operator.cursor, 5))
    operator.quit()


def run_whole_session(name, driver):
    """The whole-session test with one operator driver, for a test script's
    main: the script is run again in a loopback-only namespace first, then
    the session named `name` (its logs and pictures carry the name) goes
    through whole_session. The script's arguments: <far-hand-client>
    <signaling-server> <operator> <x_session_probe> <output folder>. Returns
    the exit code."""
    e2e.reexec_in_loopback_namespace()
    client, server, operator, probe, out = sys.argv[1:6]
    checks = e2e.Checks()
    with e2e.Session(client, server, out, name, operator=operator, probe=probe) as s:
        whole_session(s, driver, checks)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()
