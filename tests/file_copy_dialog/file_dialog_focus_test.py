#!/usr/bin/env python3
"""Where the keyboard focus goes when the file copy dialog's questions are
answered, without a window manager ("bare") or under openbox.

A test window (another program) has the focus. A transfer's dialog, and the
overwrite question that a transfer raises with it, come up without taking
it. A question that comes up with the dialog (an overwrite question when
nothing else is listed) goes with the dialog in the same frame once answered
(a person's click or key gives it the focus first): the focus goes back to
the test window, never to the root window, whether the question was declined
by "Нет", by Escape (after a click on it gives it the keyboard) or by the
window system's close request; the same for
cancel-all answered "Да", which ends the transfer.

The questions a person asks for by a click on the dialog, cancel-all (its
"Отменить все" button) and close (its title bar's close button), come up with
the focus; once answered "Нет" the focus is the dialog's again, and when the
transfer ends it goes back to the test window.

Usage: file_dialog_focus_test.py <file_dialog_states> <x_session_probe> <x_close_window> <output folder> <bare|openbox>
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
from dialog_screens import Checks, Output, stop  # noqa: E402
from other_program import Other, start_manager  # noqa: E402
from transfer_dialog import cancel_all_button  # noqa: E402
from waits import generous  # noqa: E402

PROGRAM, PROBE, CLOSER, OUT, MODE = sys.argv[1:6]
CHECKS = Checks()
check = CHECKS.check
DIALOG = "Передача файлов"
QUESTION = "Подтверждение"
PROBE_RECT = (40, 40, 300, 200)


def send(proc, output, step):
    proc.stdin.write((step + "\n").encode())
    proc.stdin.flush()
    return output.wait_for("STEP " + step, 60)


def focus_on(display, wid, what, whose="the other program's window"):
    """Waits for the focus to be on `wid` (`whose`); checks it, naming `what`."""
    deadline = time.monotonic() + generous(30)
    while cw.focused_window(display) != wid and time.monotonic() < deadline:
        time.sleep(0.2)
    focused = cw.focused_window(display)
    root = subprocess.run(["xdotool", "search", "--maxdepth", "0", "--name", ""], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=20).stdout.split()
    check(focused == wid, "%s: the focus is back on %s (focus on %r%s)" %
          (what, whose, focused, ", the root window" if focused in root else ""))


def keeps_focus(display, wid, what):
    """Checks that `wid` still has the focus a moment after `what` came up."""
    time.sleep(1.0)
    focused = cw.focused_window(display)
    check(focused == wid, "%s takes no focus from the other program's window (focus on %r, expected %r)" %
          (what, focused, wid))


def question_shown(display):
    return cw.wait_windows(display, lambda w: cw.named(w, DIALOG) and cw.named(w, QUESTION) and
                           (cw.named(w, DIALOG), cw.named(w, QUESTION)), 60, "the dialog with its question")


def both_gone(display):
    cw.wait_windows(display, lambda w: cw.named(w, DIALOG) is None and cw.named(w, QUESTION) is None, 60,
                    "the dialog and its question gone")


def press_button(display, box, which):
    """Clicks the question's first or second button (the row is found by
    trying, once the question has been read) until the question goes."""
    centre = box[1] + box[3] // 2
    x = centre - 85 if which == "first" else centre + 85
    cw.settle(display, x, box[2] + box[4] - 30)
    for dy in range(14, 60, 4):
        cw.click(display, x, box[2] + box[4] - dy, read_first=False)
        try:
            cw.wait_windows(display, lambda w: cw.named(w, QUESTION) is None, 3, "the question gone")
            return True
        except cw.WaitError:
            pass
    return False


def decline(display, env, box, how):
    if how == "Нет":
        return press_button(display, box, "second")
    if how == "Escape":
        # The question took no input: a click on its text gives it the keyboard.
        cw.click(display, box[1] + box[3] // 2, box[2] + 60)
        deadline = time.monotonic() + generous(30)
        while cw.focused_window(display) != box[0] and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(cw.READ_SECONDS)
        subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=20)
        cw.acted()
        return True
    subprocess.run([CLOSER, box[0]], env=env, check=True, timeout=20)  # the close request
    return True


def asked_by_click(display, env, home, probe_id, asked):
    """A person clicks the dialog's "Отменить все" or close button: the
    question comes up with the focus; "Нет" gives it back to the dialog, and
    the transfer's end to the other program's window."""
    cw.focus(display, probe_id)
    proc = subprocess.Popen([PROGRAM, "progress", os.path.join(home, "down")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
    output = Output(proc)
    try:
        dialog = cw.wait_windows(display, lambda w: cw.named(w, DIALOG), 60, "the dialog")
        if asked == "close":
            at = (dialog[1] + dialog[3] - 20, dialog[2] + 20)
        else:
            at = wait_for(lambda: cancel_all_button(display, dialog), "the dialog's 'Отменить все' button")
        cw.click(display, *at)
        box = cw.wait_windows(display, lambda w: cw.named(w, QUESTION), 60, "the %s question" % asked)
        deadline = time.monotonic() + generous(30)
        while cw.focused_window(display) != box[0] and time.monotonic() < deadline:
            time.sleep(0.1)
        check(cw.focused_window(display) == box[0], "%s asked by a click on the dialog: the question has the focus "
              "(focus on %r, question %r)" % (asked, cw.focused_window(display), box[0]))
        check(press_button(display, box, "second"), "%s: 'Нет' answers the question" % asked)
        focus_on(display, dialog[0], "%s answered 'Нет'" % asked, "the dialog")
        send(proc, output, "finish")
        both_gone(display)
        focus_on(display, probe_id, "%s answered 'Нет', then the transfer ended" % asked)
    except cw.WaitError as e:
        check(False, "%s asked by a click: %s" % (asked, e))
    finally:
        stop(proc)


def wait_for(predicate, what, timeout=30):
    deadline = time.monotonic() + generous(timeout)
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.3)
    raise cw.WaitError("no %s within %.0f s" % (what, generous(timeout)))


def main():
    xvfb, display = xvfb_server.start_xvfb("1280x1024x24")
    env = dict(os.environ, DISPLAY=display)
    home = tempfile.mkdtemp(prefix="fh_file_dialog_focus_")
    others = []
    try:
        try:
            if MODE == "openbox":
                others += start_manager(display, MODE, os.path.join(OUT, "file_dialog_focus_openbox.log"))
            probe = Other(PROBE, display, PROBE_RECT, False, os.path.join(OUT, "file_dialog_focus_%s_set_up.png" %
                                                                          MODE))
            others.append(probe.proc)
        except cw.WaitError as e:
            check(False, "set-up: %s" % e)
            return CHECKS.result()
        probe_id = probe.id
        cw.focus(display, probe_id)

        env_client = dict(env, HOME=home)
        proc = subprocess.Popen([PROGRAM, "progress", os.path.join(home, "down")], env=env_client,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
        output = Output(proc)
        try:
            cw.wait_windows(display, lambda w: cw.named(w, DIALOG), 60, "the dialog")
            send(proc, output, "finish")
            both_gone(display)
            focus_on(display, probe_id, "the transfer ended")
            # A transfer's dialog is a window the client shows on its own: the
            # first transfer's and the next one's take no focus.
            send(proc, output, "add")
            cw.wait_windows(display, lambda w: cw.named(w, DIALOG), 60, "the next transfer's dialog")
            keeps_focus(display, probe_id, "the next transfer's dialog")
            send(proc, output, "finish")
            both_gone(display)
            for how in ("Нет", "Escape", "the close request"):
                cw.focus(display, probe_id)
                cw.wait_quiet()
                send(proc, output, "overwrite")
                try:
                    _, box = question_shown(display)
                except cw.WaitError as e:
                    check(False, "%s: %s" % (how, e))
                    continue
                keeps_focus(display, probe_id, "the overwrite question (to be declined by %s)" % how)
                check(decline(display, env, box, how), "%s declines the overwrite question" % how)
                try:
                    both_gone(display)
                except cw.WaitError as e:
                    check(False, "%s: %s" % (how, e))
                    continue
                focus_on(display, probe_id, "the overwrite question declined by %s" % how)
        finally:
            stop(proc)

        # Cancel-all answered "Да": the transfer ends, the dialog goes with its question.
        cw.focus(display, probe_id)
        proc = subprocess.Popen([PROGRAM, "cancelall", os.path.join(home, "down")], env=env_client,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
        try:
            _, box = question_shown(display)
            check(press_button(display, box, "first"), "cancel-all: 'Да' answers the question")
            both_gone(display)
            focus_on(display, probe_id, "cancel-all answered 'Да'")
        except cw.WaitError as e:
            check(False, "cancel-all: %s" % e)
        finally:
            stop(proc)

        for asked in ("cancel-all", "close"):
            asked_by_click(display, env_client, home, probe_id, asked)
    finally:
        for other in others:
            other.kill()
            other.wait()
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
