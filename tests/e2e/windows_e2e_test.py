#!/usr/bin/env python3
"""The client's windows in a whole session, as a person sees them, on two
monitors, without a window manager ("bare", with a work area published on the
root window) or under openbox started by the test:

- waiting: the connection dialog is a window of its own, centred in the work
  area of the main monitor (the one the hidden host window lies on); the host
  window is never shown;
- consent: an operator joins; the consent question is a 400 x 170 window
  centred over the dialog, above it, and leaves the keyboard focus with the
  application the user was in (a test window on the other monitor);
- connected: a click on the permit button (which gives the question the
  focus first, as a person's click does) closes the question and gives the
  focus back, so that the operator's keys reach that application;
- the dialog's title bar drags it, onto the other monitor too;
- a second operator's question, after the first was permitted by a click:
  its window is named after the second operator, stands centred over the
  dialog on that other monitor, above it, leaves the keyboard focus where it
  was, belongs to the dialog (WM_TRANSIENT_FOR; under openbox a click on the
  dialog leaves it above), has no minimise button, and a Return key pressed
  as it opens answers nothing;
- under openbox the dialog's minimise button iconifies it.
Screenshots of each state go to the output folder.

usage: windows_e2e_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox>
"""
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import client_windows as cw  # noqa: E402
import client_log  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]
DIALOG = "Фархэнд"
BOX = (400, 170)
PANEL = e2e.PANEL


def main():
    checks = e2e.Checks()
    name = "windows_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        d = s.display
        s.wait_window()
        dialog = cw.wait_windows(d, lambda w: cw.named(w, DIALOG), 30, "the connection dialog")
        code = s.wait_code()
        checks.check(not cw.host_visible(d), "waiting: the host window is not shown")
        work = (0, 0, e2e.LEFT[2], e2e.LEFT[3] - (PANEL if MODE == "bare" else 0))
        _, x, y, w, h = dialog
        expected = (work[0] + (work[2] - w) // 2, work[1] + (work[3] - h) // 2)
        checks.check((x, y) == expected, "waiting: the dialog (%dx%d) is centred in the main monitor's work area "
                     "(at %s, expected %s)" % (w, h, (x, y), expected))
        s.wait_screen(lambda im: len(im.getcolors(1 << 16) or []) > 8, 30, "the dialog drawn", name="waiting")

        # The application the user is in: a test window on the other monitor, with the focus.
        probe = s.start_probe()
        probe_id = e2e.wait_until(lambda: os.popen("DISPLAY=%s xdotool search --name '^x_session_probe$'" % d)
                                  .read().split(), 10, "the test window")[0]
        os.system("DISPLAY=%s xdotool windowactivate --sync %s >/dev/null 2>&1 || "
                  "DISPLAY=%s xdotool windowfocus --sync %s" % (d, probe_id, d, probe_id))
        e2e.wait_until(lambda: cw.focused_window(d) == probe_id, 10, "the test window focused")

        operator = session_checks.CppOperator(s, e2e.shown_code(code), None)
        permit, _ = session_checks.consent(s, "consent")
        windows = cw.visible_windows(d)
        dialog = cw.named(windows, DIALOG)
        boxes = [(wid,) + g[1:] for wid, g in windows.items() if wid != dialog[0]]
        if checks.check(len(boxes) == 1, "consent: one question window besides the dialog (%s)" % windows):
            box = boxes[0]
            expected = (dialog[1] + (dialog[3] - BOX[0]) // 2, dialog[2] + (dialog[4] - BOX[1]) // 2) + BOX
            checks.check(cw.near(box[1:], expected), "consent: the question is centred over the dialog (%s, expected %s)"
                         % (box[1:], expected))
            check_no_focus_taken(checks, d, "consent", box[0], probe_id)
            check_above(checks, d, "consent", box[0], dialog[0], "the dialog")
            if MODE == "bare":
                # Under a window manager an override-redirect window such as
                # the test window stands above every managed one.
                check_above(checks, d, "consent", box[0], probe_id, "the test window")
        s.screenshot("two_monitors")

        first_box_name = windows[boxes[0][0]][0] if len(boxes) == 1 else None
        s.click(*permit)
        operator.process.wait_line(operator.connected, 30)
        s.wait_screen(lambda im: e2e.consent_buttons(im) is None, 10, "the consent box closing", name="connected")
        try:
            e2e.wait_until(lambda: cw.focused_window(d) == probe_id, 10, "the focus back on the test window")
            checks.check(True, "connected: the focus is back on the application the user was in")
        except e2e.WaitError as e:
            checks.check(False, "connected: %s (focus on %s)" % (e, cw.focused_window(d)))
        operator.key(session_checks.KEY_A, True)
        operator.key(session_checks.KEY_A, False)
        session_checks.check_step(checks, "connected: the operator's key reaches that application",
                                  lambda: probe.wait_line(r"^KEY a$", 20))
        checks.check(len([1 for g in cw.visible_windows(d).values() if g[0] != DIALOG]) == 0,
                     "connected: only the dialog is shown")

        # The title bar drags the dialog.
        dialog = cw.named(cw.visible_windows(d), DIALOG)
        drag_dialog(d, checks, dialog, (dialog[1] - 150, dialog[2] + 60), "the title bar drags the dialog")
        s.screenshot("dragged")

        # The other monitor: the whole dialog goes there. The test window,
        # which covers that monitor above every managed window, goes first.
        probe.stop()
        drag_dialog(d, checks, cw.named(cw.visible_windows(d), DIALOG), (e2e.MAIN[0] + 60, e2e.MAIN[1] + 30),
                    "the title bar drags the dialog onto the other monitor")
        s.screenshot("other_monitor")

        second_operator(s, checks, operator, first_box_name)

        if MODE == "openbox":
            # The dialog settles after the refusal (the client registers again): the click waits for it.
            now = wait_settled(d)
            mark = client_log.log_mark(s)
            before = cw.focused_window(d)
            cw.click(d, now[1] + now[3] - 36 - 20, now[2] + 20)
            try:
                e2e.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in cw.net_wm_state(d, now[0]), 10, "iconified")
                checks.check(True, "minimise iconifies the dialog")
            except e2e.WaitError as e:
                # What the client made of the click and did with its windows since.
                said = client_log.logged_since(s, mark, re.compile(r"A click|PlatformWindows|window manager"))
                checks.check(False, "minimise iconifies the dialog: %s (dialog %s, pointer %s, focus on %s, before "
                             "the click on %s; the dialog now: %s %s; the client's log since the click: %s)" %
                             (e, now, s.pointer(), cw.focused_window(d), before, cw.visible_windows(d).get(now[0]),
                              xprop(d, "-id", now[0], "WM_STATE", "_NET_WM_STATE").replace("\n", " "),
                              " | ".join(said) or "nothing"))
            s.screenshot("minimised")
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


def check_no_focus_taken(checks, d, what, box, before):
    """The question that came up on its own leaves the keyboard focus on
    `before`, the window that had it (a moment is left for a late change)."""
    time.sleep(1.0)
    focused = cw.focused_window(d)
    checks.check(focused == before and focused != box, "%s: the question does not take the keyboard focus, it stays "
                 "on %s (focus on %s, question %s)" % (what, before, focused, box))


def check_above(checks, d, what, box, other, name):
    above, seen = cw.stands_above(d, box, other)
    checks.check(above, "%s: the question stands above %s (%s)" % (what, name, seen))


def drag_dialog(d, checks, dialog, target, what):
    """Drags the dialog by its title bar so that its top-left corner goes to `target`."""
    grip = (dialog[1] + 100, dialog[2] + 20)
    try:
        cw.drag(d, grip, (grip[0] + target[0] - dialog[1], grip[1] + target[1] - dialog[2]),
                lambda: (cw.named(cw.visible_windows(d), DIALOG) or (0, 0, 0))[1:3] == target)
        checks.check(True, what)
    except cw.WaitError as e:
        checks.check(False, "%s: %s (now %s)" % (what, e, cw.named(cw.visible_windows(d), DIALOG)))


def wait_settled(d, timeout=20):
    """The dialog once it stands still for a second with no question over it."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        windows = cw.visible_windows(d)
        now = cw.named(windows, DIALOG)
        if now and len(windows) == 1 and now == last:
            return now
        last = now
        time.sleep(1)
    return last


def xprop(d, *args):
    return os.popen("DISPLAY=%s xprop %s" % (d, " ".join(args))).read()



def second_operator(s, checks, first, first_box_name):
    """The first operator leaves; a second one asks. Return, pressed as its
    question opens, must not let it in: the permit button that the last
    click focused is not focused in the new question."""
    d = s.display
    known = len(s.codes())
    first.quit()
    code = s.wait_code(60, known)
    # The person has left the client alone since the drags: the question comes up on its own.
    cw.wait_quiet()
    before = cw.focused_window(d)
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="second_operator")
    whole = (0, 0, e2e.SCREEN[0], e2e.SCREEN[1])
    try:
        permit, refuse = s.wait_screen(lambda im: e2e.consent_buttons(im, whole), 60, "the second consent box",
                                       name="second_consent")
    except e2e.WaitError as e:
        checks.check(False, "second: %s (windows %s, stacking %s)" % (e, cw.visible_windows(d), cw.window_ids(
            xprop(d, "-root", "_NET_CLIENT_LIST_STACKING"))))
        return
    windows = cw.visible_windows(d)
    dialog = cw.named(windows, DIALOG)
    boxes = [(wid,) + g for wid, g in windows.items() if not dialog or wid != dialog[0]]
    if not checks.check(dialog and len(boxes) == 1, "second: one question window besides the dialog (%s)" % windows):
        return
    box = boxes[0]  # (id, name, x, y, width, height)
    check_no_focus_taken(checks, d, "second", box[0], before)
    check_above(checks, d, "second", box[0], dialog[0], "the dialog")

    # Return, held as a person holds it, with the pointer away from every window.
    os.system("DISPLAY=%s xdotool mousemove 8 %d keydown Return sleep 0.12 keyup Return" % (d, e2e.LEFT[3] - 8))
    time.sleep(3)
    checks.check(operator.process.count(operator.connected) == 0,
                 "second: one Return key does not permit the operator")
    checks.check(cw.named(cw.visible_windows(d), box[1]) is not None, "second: the question is still open")
    s.screenshot("second_after_return")

    checks.check(box[1].startswith("Подтверждение подключения: ") and box[1] != first_box_name,
                 "second: the question's window is named after the second operator (%r, the first was %r)" %
                 (box[1], first_box_name))
    expected = (dialog[1] + (dialog[3] - BOX[0]) // 2, dialog[2] + (dialog[4] - BOX[1]) // 2) + BOX
    checks.check(dialog[1] >= e2e.MAIN[0] and cw.near(box[2:], expected),
                 "second: the question is centred over the dialog on the other monitor (%s, expected %s)" %
                 (box[2:], expected))
    transient = xprop(d, "-id", box[0], "WM_TRANSIENT_FOR")
    checks.check(cw.window_ids(transient) == [dialog[0]], "second: the question belongs to the dialog (%s)" %
                 transient.strip())
    if MODE == "openbox":
        # A click on the dialog beside the question leaves the question above it.
        cw.click(d, dialog[1] + 20, dialog[2] + dialog[4] - 12)
        time.sleep(1)
        stacking = cw.window_ids(xprop(d, "-root", "_NET_CLIENT_LIST_STACKING"))
        checks.check(box[0] in stacking and dialog[0] in stacking and
                     stacking.index(box[0]) > stacking.index(dialog[0]),
                     "second: after a click on the dialog the question stays above it (%s)" % stacking)
        s.screenshot("second_dialog_clicked")
    # Where a minimise button would stand in the question's title bar.
    cw.click(d, box[2] + box[4] - 36 - 20, box[3] + 20)
    time.sleep(1)
    checks.check(cw.named(cw.visible_windows(d), box[1]) is not None and
                 "_NET_WM_STATE_HIDDEN" not in cw.net_wm_state(d, box[0]),
                 "second: the question has no minimise button")
    s.screenshot("second_title_clicked")

    try:
        permit, refuse = s.wait_screen(lambda im: e2e.consent_buttons(im, whole), 10, "the second consent box")
        known = len(s.codes())
        s.click(*refuse)
        operator.process.wait_line(operator.refused, 30)
        s.wait_code(60, known)
        checks.check(operator.process.count(operator.connected) == 0, "second: refused, it never connected")
    except e2e.WaitError as e:
        checks.check(False, "second: the refuse button stops the operator: %s" % e)


if __name__ == "__main__":
    sys.exit(main())
