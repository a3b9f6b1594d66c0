#!/usr/bin/env python3
"""The file copy dialog and its four questions as windows of their own, on an
X server with two monitors, without a window manager ("bare", with a work area
published on the root window as a panel's manager would) or under openbox:

- the dialog is a 400 x 500 window in the bottom-right corner of the main
  monitor's work area (the monitor the client's hidden host window lies on);
- each question is a 400 x 170 window centred over the dialog; the ones a
  transfer raises on its own (overwrite, disk full) take no keyboard focus
  (nor does the dialog, which a transfer shows on its own;
  file_dialog_focus_test.py and file_dialog_keys_test.py look at the focus
  with another program in front);
- the host window is never shown;
- the buttons answer clicks: "Нет" on the overwrite question sends
  CANCEL_RECEIVING (code 2), "Нет" on the close and cancel-all questions closes
  only the question, "Ок" on the disk-full notice closes it and the dialog;
- the dialog comes back when another program unmaps it during its transfer;
- the dialog's title bar drags it, and under openbox its minimise button
  iconifies it;
- each question belongs to the dialog (WM_TRANSIENT_FOR, a dialog window),
  and under openbox a click on the dialog leaves the question above it;
- the progress bar's track shows against the window's white;
- a second transfer shows the dialog again, and again with a question over it
  ("again"); under openbox the dialog is minimised first, and when its
  transfer ends it is withdrawn, not left iconified.
Screenshots of every state go to the output folder.

Usage: file_dialog_windows_test.py <file_dialog_states> <output folder> <bare|openbox>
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
from waits import generous  # noqa: E402
from dialog_screens import Checks, Output, colour_count, read_ppm, stop  # noqa: E402
from other_program import start_manager  # noqa: E402

PROGRAM, OUT, MODE = sys.argv[1], sys.argv[2], sys.argv[3]
CHECKS = Checks()
check = CHECKS.check

# Two monitors: LEFT at the origin (where the host window lies: the main
# monitor), the primary MAIN to its right.
SCREEN = (1824, 768)
LEFT = (0, 0, 1024, 768)
MAIN = (1024, 0, 800, 600)
DIALOG = "Передача файлов"
QUESTION = "Подтверждение"
BOX = (400, 170)

# The questions a transfer raises on its own, which must not take the focus.
UNASKED = {"overwrite", "diskfull"}
# state: (button to click: "first"/"second"/None, what the click must bring)
STATES = {
    "progress": None,
    "overwrite": ("second", "SENT 2"),
    "close": ("second", "question closed"),
    "cancelall": ("second", "question closed"),
    "diskfull": ("only", "all closed"),  # its one button, "Ок", stands in the middle
    "again": None,  # transfers one after the other, driven through standard input
}
# The progress bar's track (the client's plain-pressed colour).
TRACK = (225, 236, 246)


def workarea(display):
    """The root window's work area, or None."""
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True, timeout=20).stdout
    if "=" not in out:
        return None
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()[:4]]
    return tuple(values) if len(values) == 4 else None


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top)


def screenshot(display, name):
    path = os.path.join(OUT, "file_dialog_windows_%s_%s.png" % (MODE, name))
    subprocess.run(["import", "-display", display, "-window", "root", path], check=True, timeout=30)
    return path


def painted(path, *windows):
    """Whether each of `windows` ((id, x, y, width, height) or None) shows
    more than black in the screenshot at `path`."""
    width, _, rgb = read_ppm(path)
    for window in windows:
        if window is None:
            continue
        _, x, y, w, h = window
        rows = (rgb[((y + row) * width + x) * 3:((y + row) * width + x + w) * 3] for row in range(h))
        if not any(any(r) for r in rows):
            return False
    return True


def colour_pixels(path, window, colour, tolerance=3):
    """How many pixels of `window` in the screenshot at `path` have `colour`."""
    width, _, rgb = read_ppm(path)
    _, x, y, w, h = window
    count = 0
    for row in range(y, y + h):
        line = rgb[(row * width + x) * 3:(row * width + x + w) * 3]
        for i in range(0, len(line), 3):
            if all(abs(line[i + k] - colour[k]) <= tolerance for k in range(3)):
                count += 1
    return count


def xprop(display, *args):
    return subprocess.run(["xprop", *args], env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                          timeout=20).stdout



def check_question_belongs(display, state, dialog, box):
    """The question is a dialog transient for the file copy dialog; under
    openbox a click on the dialog beside the question leaves the question
    above it, drawn."""
    transient = xprop(display, "-id", box[0], "WM_TRANSIENT_FOR")
    check(cw.window_ids(transient) == [dialog[0]], "%s: the question is transient for the dialog (%s)" %
          (state, transient.strip()))
    check("_NET_WM_WINDOW_TYPE_DIALOG" in xprop(display, "-id", box[0], "_NET_WM_WINDOW_TYPE"),
          "%s: the question is a dialog window" % state)
    if MODE != "openbox":
        return
    cw.click(display, dialog[1] + 30, dialog[2] + dialog[4] - 30)
    time.sleep(1.0)
    stacking = cw.window_ids(xprop(display, "-root", "_NET_CLIENT_LIST_STACKING"))
    above = box[0] in stacking and dialog[0] in stacking and stacking.index(box[0]) > stacking.index(dialog[0])
    check(above, "%s: after a click on the dialog the question stays above it (stacking %s, dialog %s, "
          "question %s)" % (state, stacking, dialog[0], box[0]))
    path = screenshot(display, state + "_dialog_clicked")
    check(painted(path, box), "%s: the question is still drawn over the dialog (%s)" % (state, path))


def run_state(display, env, home, state, expected_dialog):
    proc = subprocess.Popen([PROGRAM, state, os.path.join(home, "down")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.PIPE)
    output = Output(proc)
    try:
        want_box = STATES[state] is not None

        def shown(windows):
            dialog = cw.named(windows, DIALOG)
            box = cw.named(windows, QUESTION)
            return (dialog, box) if dialog and (box or not want_box) else None
        try:
            dialog, box = cw.wait_windows(display, shown, 40, "file copy dialog" + (" and question" if want_box else ""))
        except cw.WaitError as e:
            check(False, "%s: %s" % (state, e))
            return
        check(not cw.host_visible(display), "%s: the host window is not shown" % state)
        check(dialog[1:] == expected_dialog, "%s: the dialog is 400 x 500 in the bottom-right corner of the main "
              "monitor's work area (%s, expected %s)" % (state, dialog[1:], expected_dialog))
        if box:
            expected_box = (dialog[1] + (dialog[3] - BOX[0]) // 2, dialog[2] + (dialog[4] - BOX[1]) // 2) + BOX
            check(cw.near(box[1:], expected_box), "%s: the question is centred over the dialog (%s, expected %s)" %
                  (state, box[1:], expected_box))
        if box and state in UNASKED:
            focused = cw.focused_window(display)
            check(focused != box[0], "%s: the question, raised by the transfer, takes no keyboard focus (focus on %s, "
                  "question %s)" % (state, focused, box[0]))
        # The first frames may take a moment to reach the screen, and a window
        # the window manager has just mapped is black until it is drawn again.
        deadline = time.monotonic() + generous(20)
        path = screenshot(display, state)
        while not painted(path, dialog, box) and time.monotonic() < deadline:
            time.sleep(0.3)
            path = screenshot(display, state)
        check(colour_count(path) > 20, "%s: the screenshot %s is not blank" % (state, path))
        check(painted(path, dialog, box), "%s: every window of the screenshot %s is drawn" % (state, path))
        print("%s: dialog %s, question %s, screenshot %s" % (state, dialog, box, path), flush=True)
        if state == "progress":
            # On a loaded machine the window may still be settling: look again until the bar shows.
            track = colour_pixels(path, dialog, TRACK)
            while track <= 400 and time.monotonic() < deadline + 20:
                time.sleep(0.5)
                path = screenshot(display, state)
                track = colour_pixels(path, dialog, TRACK)
            check(track > 400, "progress: the bar's track shows against the white (%d pixels of it)" % track)
        if box:
            check_question_belongs(display, state, dialog, box)

        if state == "again":
            transfers_one_after_another(display, proc, output, dialog, expected_dialog)
            return
        action = STATES[state]
        if action:
            which, result = action
            centre = box[1] + box[3] // 2
            x = {"first": centre - 85, "second": centre + 85, "only": centre}[which]
            # The buttons sit at the question's foot; the row is found by trying.
            done = False
            for dy in range(14, 60, 4):
                cw.click(display, x, box[2] + box[4] - dy)
                if result.startswith("SENT"):
                    done = output.wait_for(result, 3)
                else:
                    try:
                        cw.wait_windows(display, lambda w: cw.named(w, QUESTION) is None and
                                        (cw.named(w, DIALOG) is None) == (result == "all closed"), 3, result)
                        done = True
                    except cw.WaitError:
                        done = False
                if done:
                    break
            check(done, "%s: the %s button works (%s)" % (state, which, result))
            if state == "overwrite":
                check("SENT 1" not in output.lines, "overwrite: nothing was allowed to start")
        else:
            comes_back_when_withdrawn(display, dialog)
            drag_and_minimise(display, dialog)
    finally:
        stop(proc)
        if CHECKS.failures:
            print("\n".join(output.lines[-30:]))


def send(proc, output, step):
    proc.stdin.write((step + "\n").encode())
    proc.stdin.flush()
    check(output.wait_for("STEP " + step, 10), "again: the program took the step %s" % step)


def gone(display, what, timeout=20):
    try:
        cw.wait_windows(display, lambda w: cw.named(w, DIALOG) is None, timeout, what)
        return True
    except cw.WaitError:
        return False


def transfers_one_after_another(display, proc, output, dialog, expected):
    """A finished transfer's dialog goes; the next transfer brings it back,
    and again with a question over it. Under openbox the dialog is
    minimised first: once its transfer ends it is withdrawn, not kept as an
    icon that could be restored as an empty window."""
    wid = dialog[0]
    if MODE == "openbox":
        cw.click(display, dialog[1] + dialog[3] - 36 - 20, dialog[2] + 20)
        deadline = time.monotonic() + generous(10)
        while time.monotonic() < deadline and "_NET_WM_STATE_HIDDEN" not in cw.net_wm_state(display, wid):
            time.sleep(0.2)
        check("_NET_WM_STATE_HIDDEN" in cw.net_wm_state(display, wid), "again: minimise iconifies the dialog")
    send(proc, output, "finish")
    check(gone(display, "the dialog gone"), "again: the dialog goes when its transfer ends")
    if MODE == "openbox":
        time.sleep(1.0)
        state = xprop(display, "-id", wid, "WM_STATE")
        clients = cw.window_ids(xprop(display, "-root", "_NET_CLIENT_LIST"))
        check("Iconic" not in state and wid not in clients,
              "again: the minimised dialog is withdrawn when its transfer ends (%s; managed: %s)" %
              (state.strip(), wid in clients))
    screenshot(display, "again_finished")

    send(proc, output, "add")
    try:
        second = cw.wait_windows(display, lambda w: cw.named(w, DIALOG), 20, "the dialog for the second transfer")
    except cw.WaitError as e:
        check(False, "again: the second transfer shows the dialog: %s" % e)
        return
    check(second[1:] == expected, "again: the dialog opens in the corner again (%s, expected %s)" %
          (second[1:], expected))
    check("_NET_WM_STATE_HIDDEN" not in cw.net_wm_state(display, second[0]), "again: the dialog is not iconified")
    deadline = time.monotonic() + generous(20)
    path = screenshot(display, "again_second")
    while not painted(path, second) and time.monotonic() < deadline:
        time.sleep(0.3)
        path = screenshot(display, "again_second")
    check(painted(path, second), "again: the second transfer's dialog is drawn (%s)" % path)

    send(proc, output, "finish")
    check(gone(display, "the dialog gone again"), "again: the dialog goes when the second transfer ends")
    send(proc, output, "overwrite")
    try:
        third, box = cw.wait_windows(display, lambda w: cw.named(w, DIALOG) and cw.named(w, QUESTION) and
                                     (cw.named(w, DIALOG), cw.named(w, QUESTION)), 20,
                                     "the dialog with the overwrite question")
    except cw.WaitError as e:
        check(False, "again: a third transfer's question shows with its dialog: %s" % e)
        return
    expected_box = (third[1] + (third[3] - BOX[0]) // 2, third[2] + (third[4] - BOX[1]) // 2) + BOX
    check(cw.near(box[1:], expected_box), "again: the question is centred over the dialog (%s, expected %s)" %
          (box[1:], expected_box))
    deadline = time.monotonic() + generous(20)
    path = screenshot(display, "again_overwrite")
    while not painted(path, third, box) and time.monotonic() < deadline:
        time.sleep(0.3)
        path = screenshot(display, "again_overwrite")
    check(painted(path, third, box), "again: the dialog and its question are drawn (%s)" % path)


def comes_back_when_withdrawn(display, dialog):
    """A dialog unmapped behind the client's back while its transfer goes on
    (by another program here; by a window manager that finishes a withdrawal
    after the window was shown again) is mapped again where it stood, not
    left off the screen until the next transfer."""
    # xdotool has ended once the server has carried out the unmapping, so a
    # visible dialog found after it was mapped again.
    subprocess.run(["xdotool", "windowunmap", dialog[0]], env=dict(os.environ, DISPLAY=display), check=True,
                   timeout=20)
    try:
        back = cw.wait_windows(display, lambda w: cw.named(w, DIALOG), 120, "the unmapped dialog shown again")
    except cw.WaitError as e:
        check(False, "progress: the unmapped dialog is shown again: %s" % e)
        return
    check(back[1:] == dialog[1:], "progress: the unmapped dialog is shown again where it stood (%s, before %s)" %
          (back[1:], dialog[1:]))
    screenshot(display, "unmapped_again")


def drag_and_minimise(display, dialog):
    """The title bar drags the dialog; under openbox, minimise iconifies it."""
    wid, x, y = dialog[0], dialog[1], dialog[2]
    target = (x - 300, y - 120)
    # A window takes a press once it has been on the screen for a second: the
    # person looks at the dialog, just shown again, before dragging it.
    time.sleep(cw.READ_SECONDS)

    def arrived():
        now = cw.named(cw.visible_windows(display), DIALOG)
        return now is not None and now[1:3] == target
    try:
        cw.drag(display, (x + 120, y + 20), (x + 120 - 300, y + 20 - 120), arrived)
        check(True, "progress: the title bar drags the dialog by (-300, -120)")
    except cw.WaitError as e:
        check(False, "progress: the title bar drags the dialog: %s (now %s)" %
              (e, cw.named(cw.visible_windows(display), DIALOG)))
    screenshot(display, "dragged")
    if MODE != "openbox":
        return
    now = cw.named(cw.visible_windows(display), DIALOG) or dialog
    # The minimise button: the first of the title bar's buttons, 40 + 36 pixels from the right edge.
    cw.click(display, now[1] + now[3] - 36 - 20, now[2] + 20)
    deadline = time.monotonic() + generous(10)
    while time.monotonic() < deadline and "_NET_WM_STATE_HIDDEN" not in cw.net_wm_state(display, wid):
        time.sleep(0.2)
    check("_NET_WM_STATE_HIDDEN" in cw.net_wm_state(display, wid), "progress: minimise iconifies the dialog")
    screenshot(display, "minimised")


def main():
    xvfb, display = xvfb_server.start_xvfb("%dx%dx24" % SCREEN)
    env = dict(os.environ, DISPLAY=display)
    home = tempfile.mkdtemp(prefix="fh_file_dialog_windows_")
    env.update(HOME=home, VURI_DATADIR=home)
    wm = None
    try:
        for command in (["xrandr", "--setmonitor", "*MAIN", "%d/211x%d/158+%d+%d" % (MAIN[2], MAIN[3], MAIN[0], MAIN[1]),
                         "screen"],
                        ["xrandr", "--setmonitor", "LEFT", "%d/270x%d/203+%d+%d" % (LEFT[2], LEFT[3], LEFT[0], LEFT[1]),
                         "none"]):
            subprocess.run(command, env=env, check=True, capture_output=True, timeout=20)
        if MODE == "openbox":
            wm, = start_manager(display, MODE, os.path.join(OUT, "file_dialog_windows_openbox.log"))
        else:
            # A panel 28 pixels high along the bottom edge.
            cw.set_workarea(display, 0, 0, SCREEN[0], SCREEN[1] - 28)
        area = workarea(display)
        work = intersect(LEFT, area) if area else LEFT
        expected = (work[0] + work[2] - 400, work[1] + work[3] - 500, 400, 500)
        print("work area %s, main monitor's %s, dialog expected at %s" % (area, work, expected), flush=True)
        for state in STATES:
            run_state(display, env, home, state, expected)
    finally:
        if wm:
            stop(wm)
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
