#!/usr/bin/env python3
"""A click on the file copy dialog's "Отменить все" asks the cancel question
however long the person holds the button, though the dialog came up without
the keyboard: without a window manager ("bare"), under openbox, metacity,
and openbox with a compositing manager ("picom").

The transfer's dialog is a window the client shows on its own: it takes no
input until a click on it that its guard takes, and that click gives it the
keyboard once the button is up. Meanwhile another window holds the keyboard:
the client's connection dialog, drawn before the transfer's as in the client
(a session's usual state), or another program's window. Each row presses the
button where the dialog shows it, a person's reading time after the dialog
came up, and either holds it 0.6 s or clicks at once; the question must come.

A row proves what its click met: the client's log says whether the guard took
the press, and a held press is let go only once the log says so, so the press
and its release reach the client's frames apart, as a person's slow click
does. When its press goes out is proved by the test's own looks and clock,
never by the guard: the press goes out only once a look just before it
(the client's windows, their places and stacking, and a screenshot with
"Отменить все" where it was) found the dialog as the test first saw it drawn
a reader's time before, far longer than the guard's delay. A look that finds
the dialog changed (moved, resized, covered, or the button not drawn where
it was) starts the reader's time again from that look, at most LOOKS times.
A press so proved timely that the guard refuses fails the row.

Usage: file_dialog_held_click_test.py <file_dialog_states> <x_session_probe> <output folder>
                                       <bare|openbox|metacity|picom>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
import client_windows as cw  # noqa: E402
from dialog_screens import Checks, Output, stop  # noqa: E402
from other_program import Other, start_manager  # noqa: E402
from transfer_dialog import cancel_all_button  # noqa: E402
from waits import generous  # noqa: E402

PROGRAM, PROBE, OUT, MODE = sys.argv[1:5]
CHECKS = Checks()
check = CHECKS.check
DIALOG = "Передача файлов"
CONNECTION_DIALOG = "Фархэнд"
QUESTION = "Подтверждение"
PROBE_RECT = (40, 40, 300, 200)
HOLD_SECONDS = 0.6
# What the guard logs of each press of the first button on a window.
VERDICT = re.compile(r"A click was (not )?taken")
# The guard takes a press on a window that has been in sight this long
# (ButtonFocus::kArmDelay, app/far-hand-client/implementation/views/button_focus.h).
ARM_SECONDS = 1.0
# How often a row looks again for the dialog standing still before its
# press, when the last look found it changed.
LOOKS = 3

# (what holds the keyboard: "dialog" the client's connection dialog, "other"
# another program's window; seconds the button is held, 0 for a quick click)
ROWS = [
    ("dialog", HOLD_SECONDS),
    ("dialog", 0),
    ("other", HOLD_SECONDS),
]


def row_name(holder, hold):
    who = "the client's dialog" if holder == "dialog" else "another program"
    how = "held %.1f s" % hold if hold else "a quick click"
    return "%s holds the keyboard, %s" % (who, how)


class ClientLog:
    """The client's log under its home, read from a mark on."""

    def __init__(self, home):
        self.folder = os.path.join(home, ".Farhand", "logs")
        self.mark = {}

    def files(self):
        return sorted(os.path.join(folder, name) for folder, _, names in os.walk(self.folder) for name in names
                      if name.endswith(".log"))

    def set_mark(self):
        self.mark = {path: os.path.getsize(path) for path in self.files()}

    def since_mark(self, regex):
        found = []
        for path in self.files():
            with open(path, "rb") as f:
                f.seek(self.mark.get(path, 0))
                lines = f.read().decode("utf-8", "replace").split("\n")[:-1]  # whole lines only
            found += [line for line in lines if regex.search(line)]
        return found

    def text(self):
        text = ""
        for path in self.files():
            with open(path, "rb") as f:
                text += f.read().decode("utf-8", "replace")
        return text


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True, timeout=20)


def wait_for(predicate, what, timeout=60, poll=0.1):
    deadline = time.monotonic() + generous(timeout)
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(poll)
    raise cw.WaitError("no %s within %.0f s" % (what, generous(timeout)))


def press(display, log, at, hold):
    """Presses the left button at `at` and lets it go `hold` seconds later
    (at once when 0), no earlier than the client's log gives the guard's
    verdict on the press; returns (when the press went out no earlier, on
    the test's clock; the verdict's log line)."""
    log.set_mark()
    out = time.monotonic()
    if hold:
        xdotool(display, "mousedown", "1")
        went_down = time.monotonic()
        verdict = wait_for(lambda: log.since_mark(VERDICT), "verdict of the guard on the press in the client's log")
        time.sleep(max(0.0, went_down + hold - time.monotonic()))
        xdotool(display, "mouseup", "1")
    else:
        xdotool(display, "click", "1")
        verdict = wait_for(lambda: log.since_mark(VERDICT), "verdict of the guard on the click in the client's log")
    cw.acted()
    return out, verdict[0].split("> ", 1)[-1]


def sight(display, dialog_id):
    """What a person sees of the dialog `dialog_id`: the client's visible
    windows with their places and sizes, their stacking order (top-level
    windows, bottom to top), and the centre of "Отменить все" as a
    screenshot shows it; None while the dialog or its button is not shown."""
    windows = cw.visible_windows(display)
    if dialog_id not in windows:
        return None
    at = cancel_all_button(display, (dialog_id,) + windows[dialog_id][1:])
    if at is None:
        return None
    tops = {cw.toplevel(display, wid): wid for wid in windows}
    order = [tops[top] for top in cw.stacking(display) if top in tops]
    return {"windows": windows, "order": order, "at": at}


def timely_press_point(display, name, dialog_id):
    """Where to press "Отменить все" and when the test saw the dialog as it
    stands now (its clock): the pointer rests there a reader's time
    (READ_SECONDS), and a last look then finds the dialog as the first look
    did; one that does not starts the reader's time again, at most LOOKS
    times (WaitError after)."""
    first = wait_for(lambda: sight(display, dialog_id), "'Отменить все' on the dialog", poll=0.3)
    seen = time.monotonic()
    for look in range(1, LOOKS + 1):
        xdotool(display, "mousemove", str(first["at"][0]), str(first["at"][1]))
        time.sleep(max(0.0, seen + cw.READ_SECONDS - time.monotonic()))
        last = sight(display, dialog_id)
        if last == first:
            return first["at"], seen
        print("%s: the dialog changed after the test saw it (look %d: %s, then %s): the reader's time starts again" %
              (name, look, first, last), flush=True)
        first = last or wait_for(lambda: sight(display, dialog_id), "'Отменить все' on the dialog", poll=0.3)
        seen = time.monotonic()
    raise cw.WaitError("the dialog did not stand still for %.1f s in %d looks (last seen: %s)" %
                       (cw.READ_SECONDS, LOOKS, first))


def run_row(display, env, home, probe_id, holder, hold):
    name = row_name(holder, hold)
    args = [PROGRAM, "progress", os.path.join(home, "down"), "log"] + (["with-dialog"] if holder == "dialog" else [])
    if holder == "other":
        cw.focus(display, probe_id)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    log = ClientLog(home)
    proc = subprocess.Popen(args, env=dict(env, HOME=home), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.PIPE)
    Output(proc)
    try:
        dialog = cw.wait_windows(display, lambda w: cw.named(w, DIALOG), 60, "the transfer's dialog")
        # The window that holds the keyboard as the person turns to the dialog.
        if holder == "dialog":
            keeper = cw.wait_windows(display, lambda w: cw.named(w, CONNECTION_DIALOG), 60,
                                     "the connection dialog")[0]
            wait_for(lambda: cw.focused_window(display) == keeper, "focus on the connection dialog")
        else:
            keeper = probe_id
        check(not cw.takes_input(display, dialog[0]), "%s: the transfer's dialog came up taking no input" % name)
        at, seen = timely_press_point(display, name, dialog[0])
        check(cw.focused_window(display) == keeper, "%s: the keyboard is still where it was before the click "
              "(focus on %r, expected %r)" % (name, cw.focused_window(display), keeper))
        out, verdict = press(display, log, at, hold)
        # The test's own proof of the press's time: it went out no earlier
        # than `out`, and the dialog has stood as it stood then since `seen`
        # at the latest (timely_press_point): a reader's time, far more than
        # the guard's delay. So the guard must take it.
        print("%s: the press went out %.2f s or more after the test saw the dialog as it stood (the guard's delay "
              "%.1f s); the client said: %s" % (name, out - seen, ARM_SECONDS, verdict), flush=True)
        if not check("not taken" not in verdict and out - seen >= ARM_SECONDS,
                     "%s: the guard takes a press that went out %.2f s or more after the test saw the dialog as it "
                     "stood at the press (its delay is %.1f s; the client said: %s)" %
                     (name, out - seen, ARM_SECONDS, verdict)):
            return
        try:
            question = cw.wait_windows(display, lambda w: cw.named(w, QUESTION), 60, "cancel question")
            subprocess.run(["import", "-display", display, "-window", "root",
                            os.path.join(OUT, "file_dialog_held_click_%s_%s_%s.png" %
                                         (MODE, holder, "held" if hold else "quick"))], timeout=60)
            check(cw.named(cw.visible_windows(display), DIALOG) is not None,
                  "%s: the dialog stands behind its question" % name)
            print("%s: the question came (%s)" % (name, question[0]), flush=True)
        except cw.WaitError as e:
            check(False, "%s: %s" % (name, e))
    except cw.WaitError as e:
        check(False, "%s: %s" % (name, e))
    finally:
        stop(proc)
        with open(os.path.join(OUT, "file_dialog_held_click_%s_client.log" % MODE), "a") as saved:
            saved.write("---- %s\n%s" % (name, log.text()))


def main():
    xvfb, display = xvfb_server.start_xvfb("1280x1024x24")
    env = dict(os.environ, DISPLAY=display)
    home = tempfile.mkdtemp(prefix="fh_file_dialog_held_")
    others = []
    open(os.path.join(OUT, "file_dialog_held_click_%s_client.log" % MODE), "w").close()
    try:
        try:
            if MODE in cw.WINDOW_MANAGERS:
                others += start_manager(display, MODE, os.path.join(OUT, "file_dialog_held_click_%s_%s.log" %
                                                                    (MODE, cw.WINDOW_MANAGERS[MODE][0])))
            # An ordinary program's window, which a window manager focuses.
            probe = Other(PROBE, display, PROBE_RECT, True,
                          os.path.join(OUT, "file_dialog_held_click_%s_set_up.png" % MODE))
            others.append(probe.proc)
        except cw.WaitError as e:
            check(False, "set-up: %s" % e)
            return CHECKS.result()
        for holder, hold in ROWS:
            run_row(display, env, os.path.join(home, "row"), probe.id, holder, hold)
    finally:
        for other in others:
            other.kill()
            other.wait()
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
