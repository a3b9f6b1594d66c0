#!/usr/bin/env python3
"""The client's windows in a whole session, as a person sees them, on two
monitors, without a window manager ("bare", with a work area published on the
root window) or under openbox started by the test:

- waiting: the connection dialog is a window of its own, centred in the work
  area of the main monitor (the one the hidden host window lies on); the host
  window is never shown;
- consent: an operator joins; the consent question is a 400 x 170 window
  centred over the dialog and takes the keyboard focus from the application
  the user was in (a test window);
- connected: a click on the permit button closes the question and gives the
  focus back, so that the operator's keys reach that application;
- the dialog's title bar drags it (and under openbox its minimise button
  iconifies it).
Screenshots of each state go to the output folder.

usage: windows_e2e_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox>
"""
import os
import sys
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
BOX = (400, 170)
PANEL = 28  # the bare run's panel along the bottom edge


class WindowsSession(e2e.Session):
    """A session whose X server has a window manager, or a published work area."""

    wm = None

    def start_display(self):
        super().start_display()
        if MODE == "openbox":
            self.wm = e2e.Process("openbox", cw.OPENBOX,
                                  env=self.x_env(), log_path=os.path.join(self.out_dir, "%s_openbox.log" % self.name))
            self.others.append(self.wm)
            e2e.wait_until(lambda: "window id" in os.popen(
                "DISPLAY=%s xprop -root _NET_SUPPORTING_WM_CHECK" % self.display).read(), 20, "openbox")
        else:
            cw.set_workarea(self.display, 0, 0, e2e.SCREEN[0], e2e.SCREEN[1] - PANEL)

    def stop(self):
        super().stop()


def main():
    checks = e2e.Checks()
    name = "windows_%s" % MODE
    with WindowsSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE) as s:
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
            focus = e2e.wait_until(lambda: cw.focused_window(d) == box[0] and box[0], 10, "focus on the question")
            checks.check(focus == box[0], "consent: the question has the keyboard focus")
        s.screenshot("two_monitors")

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
        target = (dialog[1] - 150, dialog[2] + 60)
        try:
            cw.drag(d, (dialog[1] + 100, dialog[2] + 20), (dialog[1] - 50, dialog[2] + 80),
                    lambda: (cw.named(cw.visible_windows(d), DIALOG) or (0, 0, 0))[1:3] == target)
            checks.check(True, "the title bar drags the dialog")
        except cw.WaitError as e:
            checks.check(False, "the title bar drags the dialog: %s (now %s)" %
                         (e, cw.named(cw.visible_windows(d), DIALOG)))
        s.screenshot("dragged")
        if MODE == "openbox":
            now = cw.named(cw.visible_windows(d), DIALOG) or dialog
            cw.click(d, now[1] + now[3] - 36 - 20, now[2] + 20)
            try:
                e2e.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in cw.net_wm_state(d, now[0]), 10, "iconified")
                checks.check(True, "minimise iconifies the dialog")
            except e2e.WaitError as e:
                checks.check(False, "minimise iconifies the dialog: %s" % e)
            s.screenshot("minimised")
        operator.quit()
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
