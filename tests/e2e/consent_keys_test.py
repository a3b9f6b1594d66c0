#!/usr/bin/env python3
"""The consent question against a person's keyboard, without a window manager
("bare") or under openbox:

- typing meant for another program (a test window with the focus): a key
  every 150 ms from a second before an operator's question appears until three
  seconds after it took the focus; whatever the keys, the operator is not
  permitted, the question is not refused and stays open (a table of streams);
- Escape pressed in the other program and released on the question does not
  refuse the operator;
- a person who uses only the keyboard: on a question that has had the focus
  for a while, Tab lands on "Запретить", Shift+Tab goes to "Разрешить", whose
  focus ring shows, and keypad Enter permits the operator;
- another program that destroys the dialog's window does not end the client,
  which shows the dialog anew.
Screenshots of the question with its focus ring go to the output folder.

usage: consent_keys_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox>
"""
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import client_windows as cw  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]
DIALOG = "Фархэнд"
# The focus ring's colour (views/palette.h: the title band's blue).
RING = (0, 63, 96)

# Each stream's keys (xdotool's names), repeated for the whole stream.
STREAMS = [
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


class KeyStream(threading.Thread):
    """Types `keys` in turn, one every 150 ms, into whatever window has the
    focus, until stopped."""

    def __init__(self, display, keys):
        super().__init__(daemon=True)
        self.display, self.keys = display, keys
        self.halt = threading.Event()
        self.sent = 0

    def run(self):
        while not self.halt.is_set():
            key = self.keys[self.sent % len(self.keys)]
            subprocess.run(["xdotool", "key", "--delay", "0", key], env=dict(os.environ, DISPLAY=self.display),
                           capture_output=True, timeout=20)
            self.sent += 1
            self.halt.wait(0.15)

    def stop(self):
        self.halt.set()
        self.join(30)


def question_window(display):
    """(id, name, x, y, width, height) of the one visible client window that is
    not the dialog, or None."""
    windows = cw.visible_windows(display)
    boxes = [(wid,) + g for wid, g in windows.items() if g[0] != DIALOG]
    return boxes[0] if len(boxes) == 1 else None


def refuse(s, operator):
    """Refuses the open question by a person's click; waits for the operator
    to stop and the client to register again."""
    known = len(s.codes())
    _, refuse_at = s.wait_screen(e2e.consent_buttons, 60, "the consent box")
    s.click(*refuse_at)
    try:
        operator.process.wait_line(operator.refused, 120)
    except e2e.WaitError:
        s.screenshot("refuse_failed")
        raise
    return s.wait_code(120, known)


def main():
    checks = e2e.Checks()
    name = "consent_keys_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        d = s.display
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        # The program the person types in.
        s.start_probe()
        probe_id = e2e.wait_until(lambda: os.popen("DISPLAY=%s xdotool search --name '^x_session_probe$'" % d)
                                  .read().split(), 60, "the test window")[0]

        for label, keys in STREAMS:
            cw.focus(d, probe_id)
            stream = KeyStream(d, keys)
            stream.start()
            try:
                time.sleep(1.0)
                operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="operator_%d" %
                                                      STREAMS.index((label, keys)), timeout_s=600)
                box = e2e.wait_until(lambda: question_window(d), 120, "the question", poll=0.1)
                e2e.wait_until(lambda: cw.focused_window(d) == box[0], 120, "the question focused")
                time.sleep(3.0)
            finally:
                stream.stop()
            time.sleep(1.5)
            checks.check(operator.process.count(operator.connected) == 0 and
                         operator.process.count(operator.refused) == 0 and question_window(d) is not None,
                         "%s (%d keys): the operator is neither permitted nor refused, the question stays open"
                         % (label, stream.sent))
            code = refuse(s, operator)

        # Escape pressed in the other program, released on the question.
        cw.focus(d, probe_id)
        subprocess.run(["xdotool", "keydown", "Escape"], env=s.x_env(), timeout=20)
        operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="operator_escape", timeout_s=600)
        box = e2e.wait_until(lambda: question_window(d), 120, "the question", poll=0.1)
        e2e.wait_until(lambda: cw.focused_window(d) == box[0], 120, "the question focused")
        time.sleep(cw.READ_SECONDS)
        subprocess.run(["xdotool", "keyup", "Escape"], env=s.x_env(), timeout=20)
        time.sleep(2.0)
        checks.check(operator.process.count(operator.refused) == 0 and question_window(d) is not None,
                     "Escape released on the question does not refuse the operator")
        code = refuse(s, operator)

        # Only the keyboard: Tab, Shift+Tab, a pause, keypad Enter.
        operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="operator_keyboard",
                                              timeout_s=600)
        permit, refuse_at = s.wait_screen(e2e.consent_buttons, 120, "the consent box")
        box = question_window(d)
        e2e.wait_until(lambda: cw.focused_window(d) == box[0], 120, "the question focused")
        subprocess.run(["xdotool", "mousemove", "8", str(e2e.LEFT[3] - 8)], env=s.x_env(), timeout=20)
        time.sleep(cw.READ_SECONDS)
        subprocess.run(["xdotool", "key", "Tab"], env=s.x_env(), timeout=20)
        on_refuse = s.wait_screen(lambda im: ring_around(im, refuse_at), 60, "the focus ring on the refusal",
                                  name="tab")
        checks.check(bool(on_refuse), "Tab: the focus ring shows on the refusal")
        subprocess.run(["xdotool", "key", "shift+Tab"], env=s.x_env(), timeout=20)
        on_permit = s.wait_screen(lambda im: ring_around(im, permit) and not ring_around(im, refuse_at), 60,
                                  "the focus ring on the consent", name="shift_tab")
        checks.check(bool(on_permit), "Shift+Tab: the focus ring moves to the consent")
        checks.check(operator.process.count(operator.connected) == 0, "moving the focus answers nothing")
        time.sleep(cw.READ_SECONDS)
        subprocess.run(["xdotool", "key", "KP_Enter"], env=s.x_env(), timeout=20)
        session_checks.check_step(checks, "keypad Enter on the focused consent permits the operator",
                                  lambda: operator.process.wait_line(operator.connected, 120))
        operator.quit()

        # Another program destroys the dialog's window: the client goes on and shows it anew.
        dialog = cw.wait_windows(d, lambda w: cw.named(w, DIALOG), 120, "the connection dialog")
        subprocess.run(["xdotool", "windowclose", dialog[0]], env=s.x_env(), timeout=20)
        session_checks.check_step(checks, "a dialog window destroyed by another program is shown anew", lambda:
                                  cw.wait_windows(d, lambda w: (cw.named(w, DIALOG) or (dialog[0],))[0] != dialog[0],
                                                  120, "a new dialog window"))
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


def ring_around(image, centre):
    """Whether the focus ring's colour shows around the button at `centre`
    (a 150 x 24 button; its ring stands 3 pixels outside it, clear of the
    neighbouring button 20 pixels away)."""
    cx, cy = centre
    hits = 0
    for y in range(cy - 20, cy + 21):
        for x in range(cx - 85, cx + 86):
            if 0 <= x < image.width and 0 <= y < image.height:
                r, g, b = image.getpixel((x, y))
                hits += abs(r - RING[0]) + abs(g - RING[1]) + abs(b - RING[2]) < 40
    return hits >= 60


if __name__ == "__main__":
    sys.exit(main())
