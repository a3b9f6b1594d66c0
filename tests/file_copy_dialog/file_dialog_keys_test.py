#!/usr/bin/env python3
"""The file copy dialog against typing meant for another program, without a
window manager ("bare") or under openbox.

Another program's window (the e2e tests' probe, an ordinary managed window)
covers the corner where the dialog comes up and has the focus. A transfer
shows the dialog on its own ("dialog": the next transfer, after a first one
ended), or with the overwrite question that the transfer raises
("overwrite"). Keys are typed for the other program as it comes up, at speed
(a key every 150 ms from a second before until three seconds after) or as a
reader types (two or three keys, a pause, a key that would answer). For
every stream: the other program receives every key; nothing is answered
("Отменить все" opens no question, the overwrite question sends nothing);
the dialog and its question stay open without the focus and stand above the
other program's window, whole (the stacking order, and a screenshot per
stream).

Usage: file_dialog_keys_test.py <file_dialog_states> <x_session_probe> <output folder> <bare|openbox>
       <dialog|overwrite>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
import client_windows as cw  # noqa: E402
import key_streams as ks  # noqa: E402
from dialog_screens import Checks, Output, stop  # noqa: E402
import other_program  # noqa: E402

PROGRAM, PROBE, OUT, MODE, KIND = sys.argv[1:6]
CHECKS = Checks()
check = CHECKS.check
SCREEN = (1280, 1024)
DIALOG = "Передача файлов"
QUESTION = "Подтверждение"
# The test window's ground (tests/e2e/x_session_probe.cpp).
PROBE_GREY = (64, 64, 64)
# How long an outcome that must not come is watched for after the last key.
SETTLE_SECONDS = 2.0
# What brings the windows up and what takes them away again, by kind.
SHOW = {"dialog": "add", "overwrite": "overwrite"}


class Program:
    """file_dialog_states, its dialog shown once and gone again (its first
    transfer finished), waiting for the steps of the next ones."""

    def __init__(self, env, home):
        self.proc = subprocess.Popen([PROGRAM, "progress", os.path.join(home, "down")], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
        self.output = Output(self.proc)
        self.display = env["DISPLAY"]
        # Where the dialog comes up.
        self.first = cw.wait_windows(self.display, lambda w: cw.named(w, DIALOG), 60,
                                     "the dialog of the first transfer")
        self.step("finish")
        self.wait_gone()

    def step(self, line):
        mark = len(self.output.lines)
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        if not ks.wait_count(self.output.lines, "^STEP %s$" % line, mark, 1):
            raise cw.WaitError("the program did not take the step %s" % line)

    def wait_gone(self):
        cw.wait_windows(self.display, lambda w: not w, 60, "the dialog and its question gone")

    def sent(self, mark):
        return [line for line in self.output.lines[mark:] if line.startswith("SENT")]

    def stop(self):
        stop(self.proc)


class Other(other_program.Other):
    """The other program's window, over `rect`, with the focus."""

    def __init__(self, display, rect):
        super().__init__(PROBE, display, rect, True, os.path.join(OUT, "file_dialog_keys_%s_%s_set_up.png" %
                                                                   (MODE, KIND)))

    def keys_since(self, mark):
        return ks.received_keys(self.output.lines, mark, self.send)


def grey_share(image, rect):
    """The share of the test window's ground among the pixels of `rect`."""
    x, y, w, h = rect
    crop = image.crop((x, y, x + w, y + h))
    return sum(1 for p in crop.getdata() if p == PROBE_GREY) / float(max(1, w * h))


def screenshot(display, name):
    from PIL import ImageGrab
    image = ImageGrab.grab(xdisplay=display).convert("RGB")
    path = os.path.join(OUT, "file_dialog_keys_%s_%s_%s.png" % (MODE, KIND, name))
    image.save(path)
    return image, path


def shown(display):
    """(dialog, question or None) once the windows of this kind are up."""
    def up(windows):
        dialog, box = cw.named(windows, DIALOG), cw.named(windows, QUESTION)
        if dialog and (box or KIND != "overwrite"):
            return dialog, box
        return None
    return cw.wait_windows(display, up, 120, "the dialog" + (" and its question" if KIND == "overwrite" else ""))


def unanswered(display, what, program, other, sent_mark, key_mark, typed, shot):
    """The checks of one stream once it has been typed."""
    time.sleep(SETTLE_SECONDS)
    received = other.keys_since(key_mark)
    check(received == typed, "%s: the test window received every key (%d of %d%s)" %
          (what, len(received), len(typed), "" if received == typed else
           "; typed %s, received %s" % (typed, received)))
    windows = cw.visible_windows(display)
    dialog, box = cw.named(windows, DIALOG), cw.named(windows, QUESTION)
    sent = program.sent(sent_mark)
    if KIND == "overwrite":
        check(not sent and dialog and box, "%s: nothing is answered, the dialog and its question stay open (sent %s, "
              "windows %s)" % (what, sent, windows))
    else:
        check(not sent and dialog and not box, "%s: nothing is pressed, the dialog stays open without a question "
              "(sent %s, windows %s)" % (what, sent, windows))
    focused = cw.focused_window(display)
    check(focused == other.id, "%s: the test window keeps the focus (focus on %s, test window %s, client's windows "
          "%s)" % (what, focused, other.id, windows))
    image, path = screenshot(display, shot)
    for window, name in ((dialog, "dialog"), (box, "question")):
        if not window:
            continue
        above, order = cw.stands_above(display, window[0], other.id)
        check(above, "%s: the %s stands above the test window (%s; %s %s, test window %s)" %
              (what, name, order, name, window[0], other.id))
        share = grey_share(image, window[1:])
        check(share < 0.01, "%s: the screenshot %s shows the whole %s over the test window (%.0f%% of it is the test "
              "window's ground)" % (what, os.path.basename(path), name, share * 100))


def clean_up(program, env, home):
    """Ends the transfer: the dialog goes when it finishes. The overwrite
    question waits for its answer whatever happens to the transfer, as does a
    question that a stream opened, so a program with such a question is
    started anew."""
    if KIND == "dialog" and cw.named(cw.visible_windows(program.display), QUESTION) is None:
        program.step("finish")
        program.wait_gone()
        return program
    program.stop()
    program.wait_gone()
    return Program(env, home)


def main():
    xvfb, display = xvfb_server.start_xvfb("%dx%dx24" % SCREEN)
    env = dict(os.environ, DISPLAY=display)
    home = tempfile.mkdtemp(prefix="fh_file_dialog_keys_")
    env.update(HOME=home, VURI_DATADIR=home)
    others = []
    program = None
    try:
        if MODE == "openbox":
            others += other_program.start_manager(display, MODE, os.path.join(
                OUT, "file_dialog_keys_%s_%s_openbox.log" % (MODE, KIND)))
        program = Program(env, home)
        dialog = program.first
        _, x, y, w, h = dialog
        margin = 60
        rect = (max(0, x - margin), max(0, y - margin), w + 2 * margin, h + 2 * margin)
        other = Other(display, rect)
        others.append(other.proc)
        placed = cw.geometry(display, other.id)
        check(placed is not None and cw.covers(placed, dialog[1:]),
              "the test window (%s) covers the place of the dialog (%s)" % (placed, dialog[1:]))

        for label, keys in ks.AT_SPEED:
            cw.bring_forward(display, other.id)
            sent_mark, key_mark = len(program.output.lines), other.mark()
            stream = ks.KeyStream(display, keys)
            stream.start()
            try:
                time.sleep(1.0)
                program.step(SHOW[KIND])
                shown(display)
                time.sleep(3.0)
            finally:
                stream.stop()
            unanswered(display, "%s, at speed, %s" % (KIND, label), program, other, sent_mark, key_mark,
                       stream.typed, "speed_%s" % ks.slug(label))
            program = clean_up(program, env, home)

        for label, steps in ks.READER:
            cw.bring_forward(display, other.id)
            sent_mark, key_mark = len(program.output.lines), other.mark()
            program.step(SHOW[KIND])
            shown(display)
            typed = ks.type_steps(display, steps)
            unanswered(display, "%s, with a pause, %s" % (KIND, label), program, other, sent_mark, key_mark, typed,
                       "pause_%s" % ks.slug(label))
            program = clean_up(program, env, home)
    finally:
        if program:
            program.stop()
        for other in others:
            other.kill()
            other.wait()
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
