#!/usr/bin/env python3
"""A press whose release never reaches the client: the client's buttons are
the X server's, so a button the server says is up is up for the client
whether or not it saw the release, and a release it never saw acts on
nothing. Without a window manager ("bare"), under openbox, under metacity
and under openbox with the compositing manager picom ("picom").

- Bare: an operator asks; the person presses "Запретить" on the consent
  box once it has been read and holds the button; another program unmaps
  the box (xdotool windowunmap of its X window), which ends the press's
  grab; the person lets go elsewhere. The client maps its box again by
  itself; a click on "Запретить" 2 s after the box is back (and 1.5 s after
  its buttons were drawn anew at least) is taken and refuses the operator.
- Every mode: in a session, a file copy from the operator runs with its
  dialog shown (the operator is held up with SIGSTOP from the copy's first
  bytes until the button is down, so the copy cannot end before); the
  person presses "Отменить все" and holds the button; the copy ends and its
  dialog hides while the button is down; the person moves the pointer off
  the client's windows and lets go there. Then the client is at rest: it
  uses under REST_CPU_SECONDS of processor time (utime + stime of
  /proc/<pid>/stat, every thread) in the next REST_SECONDS, as it does at
  rest in the session before the copy (measured as well); and one click on
  the connection dialog's "Отключиться" brings the disconnect question
  ("Подтверждение отключения").
- Every mode, in the same session before that row: a file copy runs with its
  dialog shown (it comes up taking no input; the operator is held up from
  the copy's first bytes until the button is up, and again from the
  question's coming until it is answered; the file is far larger than what
  goes in between); the person presses "Отменить все", holds the button
  HOLD_SECONDS and lets go on it. The cancel question
  ("Подтверждение") comes; its "Да" ends the copy with the client's cancel
  before the file is whole, and the dialog hides.

A release that reaches no window of the client cannot be told from one that
never came, so the rows check what follows it; the times that matter are
the test's own acts: the copy provably still ran when the button went down
(the dialog still shown and the file short of its size while the operator
was held up), and the later click on "Запретить" went out no earlier than
2 s after the test saw the box mapped again. The held press on "Отменить
все" is let go only once the client's log gives its word on the press (the
press and its release reach the client apart, as a person's slow click
does) and no earlier than HOLD_SECONDS after it went out. It goes out only
once the test's own looks prove it timely: a look just before it (the
client's windows, their places and stacking, and a screenshot with the
button where it was) found the dialog as the test first saw it drawn
READ_SECONDS before, longer than the guard's delay (ARM_SECONDS); a look
that finds the dialog changed starts that time again, at most LOOKS times.
The client's word never makes a press again: a press so proved timely that
the client did not take fails the row.

Screenshots (in the output folder): <name>_transfer_dialog.png, the copy's
dialog before the press; <name>_box_back.png, the consent box mapped again;
<name>_disconnect.png, the disconnect question; <name>_cancel_dialog.png,
the copy's dialog before the held press; <name>_cancel_question.png, the
cancel question; a failing look saves
<name>_<what>_failed.png.

usage: held_button_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox|metacity|picom>
"""
import os
import signal
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import client_windows as cw  # noqa: E402
import consent_steps as cs  # noqa: E402
import transfer_steps as steps  # noqa: E402
from consent_steps import disconnect_button, question_window  # noqa: E402
from client_log import TAKEN, VERDICT, log_mark, logged_since, region, wait_seconds_after, xdotool  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]

TRANSFER = "Передача файлов"
DISCONNECT_QUESTION = "Подтверждение отключения"
# The title of the copy dialog's questions; "Отменить все" asks whether to
# cancel the whole copy.
CANCEL_QUESTION = "Подтверждение"
# How long the person holds the button down on "Отменить все".
HOLD_SECONDS = 0.6
# The client takes a press on a window that has been in sight this long
# (ButtonFocus::kArmDelay, app/far-hand-client/implementation/views/button_focus.h).
ARM_SECONDS = 1.0
# How often the test looks again for the copy's dialog standing still before
# its held press, when the last look found it changed.
LOOKS = 3
# The file the operator copies: far more than the network holds in flight,
# so that the copy stands still while the operator is held up.
COPY_BYTES = 64 << 20
# The file that "Отменить все" cancels: far more than goes while the test
# looks for the question (sparse: it costs no disk).
CANCEL_COPY_BYTES = 1 << 30
# The client's cancel (every file arrived, or the person cancelled the copy).
CANCEL_RECEIVING = 2
# At rest the client draws no frame and takes no processor time; one that
# still asks a frame every frame keeps a core busy (4 s of it in 4 s).
REST_SECONDS = 4.0
REST_CPU_SECONDS = 0.5
# A moment after the last act for the client to draw what it led to.
SETTLE_SECONDS = 1.0
# The consent box's buttons read for this long before a press.
READ_SECONDS = 1.5
# A held-up operator runs PULSE_RUNNING seconds in every PULSE_STOPPED + PULSE_RUNNING
# (see Stopped).
PULSE_STOPPED = 1.0
PULSE_RUNNING = 0.1


def cpu_seconds(pid):
    """The processor time (user and system, all threads) process `pid` has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_at_rest(s):
    """The processor time the client uses in REST_SECONDS in which nothing
    happens, after SETTLE_SECONDS for what came before."""
    time.sleep(SETTLE_SECONDS)
    pid = s.client.proc.pid
    before = cpu_seconds(pid)
    time.sleep(REST_SECONDS)
    return cpu_seconds(pid) - before


def off_the_client(s):
    """A point on the screen that no window of the client covers."""
    windows = cw.visible_windows(s.display).values()
    corners = [(e2e.MAIN[0] + e2e.MAIN[2] - 40, e2e.MAIN[1] + 40), (e2e.MAIN[0] + 40, e2e.MAIN[1] + e2e.MAIN[3] - 40),
               (40, 40), (e2e.LEFT[2] - 40, 40), (40, e2e.LEFT[3] - 80)]
    for x, y in corners:
        if not any(wx <= x < wx + ww and wy <= y < wy + wh for _, wx, wy, ww, wh in windows):
            return x, y
    raise e2e.WaitError("no point off the client's windows %s" % list(windows))


def cancel_all_button(image, dialog):
    """The centre of the transfer dialog's "Отменить все", the plain button
    near its foot, on the left half; None while it is not drawn."""
    _, x, y, w, h = dialog
    found = [b for b in e2e._boxes(image, e2e.PLAIN_OUTLINE, (x, max(y, y + h - 100), x + w // 2, y + h))
             if b[2] - b[0] > 60 and b[3] - b[1] > 12]
    if len(found) != 1:
        return None
    b = found[0]
    return ((b[0] + b[2]) // 2, (b[1] + b[3]) // 2)


class Stopped:
    """Holds a process up (SIGSTOP) while the block runs and lets it go on
    (SIGCONT) after; notes how long it was held. Every PULSE_STOPPED seconds
    it lets the process run for PULSE_RUNNING seconds: a peer held up for
    good stops answering, and the client ends a session whose peer has been
    silent for a few seconds, which a loaded machine's slow steps inside the
    block could reach. A copy then goes on by a few megabytes a second at
    most."""

    def __init__(self, process):
        self.pid = process.proc.pid
        self.seconds = 0.0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.pulse, daemon=True)

    def __enter__(self):
        os.killpg(self.pid, signal.SIGSTOP)
        self.since = time.monotonic()
        e2e.wait_until(lambda: self.state() in ("T", "t"), 20, "the operator held up", poll=0.01)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        os.killpg(self.pid, signal.SIGCONT)
        self.seconds = time.monotonic() - self.since
        return False

    def pulse(self):
        while not self.done.wait(PULSE_STOPPED):
            os.killpg(self.pid, signal.SIGCONT)
            self.done.wait(PULSE_RUNNING)
            if self.done.is_set():
                return
            os.killpg(self.pid, signal.SIGSTOP)

    def state(self):
        with open("/proc/%d/stat" % self.pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]


def answers(operator):
    return operator.process.count(operator.connected), operator.process.count(operator.refused)


# ------------------------------------------------------------------ the rows
def row_box_unmapped(s, checks, code):
    """Bare: the consent box unmapped by another program while the button
    is down on "Запретить", the button let go elsewhere; the box mapped again
    by the client; a click on "Запретить" 2 s after it is back refuses.
    Returns the client's next code."""
    what = "the consent box unmapped by another program under a held press on 'Запретить'"
    cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="operator_unmapped", timeout_s=600)
    operator.known = known
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the consent box", poll=0.05)
    came = time.monotonic()
    wid = box[0]
    _, refuse = s.wait_screen(lambda im: e2e.consent_buttons(im, region(box[2:])), 60, "the consent box's buttons")
    wait_seconds_after(max(came + 2.0, time.monotonic() + READ_SECONDS), 0.0)
    xdotool(s, "mousemove", *refuse)
    xdotool(s, "mousedown", 1)
    try:
        # The pointer's query answers once the server has unmapped the box:
        # the press's grab has ended before the button comes up.
        xdotool(s, "windowunmap", wid, "getmouselocation")
    finally:
        xdotool(s, "mousemove", *off_the_client(s))
        xdotool(s, "mouseup", 1)
        cw.acted()
    session_checks.check_step(checks, "%s: the client maps the box again by itself" % what, lambda: e2e.wait_until(
        lambda: question_window(s.display), 60, "the consent box mapped again", poll=0.05))
    back = question_window(s.display)
    if back is None:
        return end_request(s, operator)
    seen_back = time.monotonic()
    try:
        _, refuse = s.wait_screen(lambda im: e2e.consent_buttons(im, region(back[2:])), 60,
                                  "the consent box's buttons drawn again", name="box_back")
    except e2e.WaitError as e:
        checks.check(False, "%s: %s" % (what, e))
        return end_request(s, operator)
    wait_seconds_after(max(seen_back + 2.0, time.monotonic() + READ_SECONDS), 0.0)
    mark = log_mark(s)
    sent = time.monotonic()
    xdotool(s, "mousemove", *refuse, "click", 1)
    cw.acted()
    print("%s: the click on 'Запретить' went out %.2f s or more after the box was seen back" %
          (what, sent - seen_back), flush=True)
    try:
        e2e.wait_until(lambda: logged_since(s, mark, VERDICT) or sum(answers(operator)), 60,
                       "the client's word on the click or an answer")
        e2e.wait_until(lambda: sum(answers(operator)), 60, "the operator's answer")
    except e2e.WaitError as e:
        print("%s: %s" % (what, e), flush=True)
    said = logged_since(s, mark, VERDICT)
    permitted, refused = answers(operator)
    taken = bool(said) and TAKEN.search(said[0]) is not None
    if not (taken and refused and not permitted):
        s.screenshot("box_back_failed")
    checks.check(taken and refused == 1 and permitted == 0,
                 "%s, let go elsewhere, the box mapped again: a click on 'Запретить' 2 s later is taken and refuses "
                 "(the client said: %s; permitted %d, refused %d)" % (what, " / ".join(said) or "nothing", permitted,
                                                                      refused))
    return end_request(s, operator)


def held_press(s, at, hold):
    """Presses the left button at `at` and lets it go `hold` seconds after
    the press went out, and no earlier than the client's log gives its word
    on the press. Returns that word, when the press went out no earlier (the
    test's clock) and the seconds from the press having gone out to the
    release going out (at least that long apart)."""
    xdotool(s, "mousemove", *at)
    mark = log_mark(s)
    sent = time.monotonic()
    xdotool(s, "mousedown", 1)
    down = time.monotonic()
    try:
        said = e2e.wait_until(lambda: logged_since(s, mark, VERDICT), 60, "the client's word on the press", poll=0.02)
        wait_seconds_after(down, hold)
    finally:
        up = time.monotonic()
        xdotool(s, "mouseup", 1)
        cw.acted()
    return said[0], sent, up - down


def sight(s, dialog_id):
    """What a person sees of the copy's dialog `dialog_id`: the client's
    visible windows with their places and sizes, their stacking order
    (top-level windows, bottom to top), and the centre of "Отменить все" on
    a screenshot; None while the dialog or its button is not shown."""
    windows = cw.visible_windows(s.display)
    if dialog_id not in windows:
        return None
    at = cancel_all_button(s.grab(), (dialog_id,) + windows[dialog_id][1:])
    if at is None:
        return None
    tops = {cw.toplevel(s.display, wid): wid for wid in windows}
    order = [tops[top] for top in cw.stacking(s.display) if top in tops]
    return {"windows": windows, "order": order, "at": at}


def timely_press_point(s, what, dialog_id):
    """Where to press "Отменить все" and when the test saw the dialog as it
    stands now (its clock): the pointer rests there READ_SECONDS, and a last
    look then finds the dialog as the first look did; one that does not
    starts that time again, at most LOOKS times (WaitError after)."""
    first = e2e.wait_until(lambda: sight(s, dialog_id), 60, "'Отменить все'", poll=0.2)
    seen = time.monotonic()
    s.screenshot("cancel_dialog")
    for look in range(1, LOOKS + 1):
        xdotool(s, "mousemove", *first["at"])
        wait_seconds_after(seen, READ_SECONDS)
        last = sight(s, dialog_id)
        if last == first:
            return first["at"], seen
        print("%s: the dialog changed after the test saw it (look %d: %s, then %s): the reading time starts again" %
              (what, look, first, last), flush=True)
        first = last or e2e.wait_until(lambda: sight(s, dialog_id), 60, "'Отменить все'", poll=0.2)
        seen = time.monotonic()
    raise e2e.WaitError("the copy's dialog did not stand still for %.1f s in %d looks (last seen: %s)" %
                        (READ_SECONDS, LOOKS, first))


def end_request(s, operator):
    """Ends the operator's request however the row left it: an operator not
    refused goes away. Returns the client's next code."""
    if operator.process.proc.poll() is None and not operator.process.count(operator.refused):
        operator.quit()
    code = s.wait_code(240, operator.known)
    e2e.wait_until(lambda: question_window(s.display) is None, 60, "the consent box closed")
    return code


def open_session(s, checks, code):
    """An operator asks for `code` and the person permits it. Returns the operator."""
    operator = steps.permitted_operator(s, code, s.scratch("operator-received"), timeout_s=900)
    checks.check(True, "an operator is permitted")
    return operator


def start_copy(s, operator, source):
    """The operator offers the file `source` and pastes it on the client's
    screen; returns once its first bytes are on the client's disk, with the
    file's path there and the operator's mark before the offer."""
    target = os.path.join(s.home, "Downloads", "FHdownloads", os.path.basename(source))
    mark = operator.mark()
    operator.send("offer-files " + source)
    time.sleep(1.0)
    steps.paste_shortcut(operator)
    e2e.wait_until(lambda: os.path.exists(target), 60, "the copy's first bytes", poll=0.01)
    return target, mark


def cancel_question_or_gone(windows):
    """[the cancel question's (id, x, y, width, height)] while it shows, [None]
    once the copy's dialog has gone without it; None while neither."""
    shown = cw.named(windows, CANCEL_QUESTION)
    return [shown] if shown or cw.named(windows, TRANSFER) is None else None


def row_cancel_held(s, checks, operator):
    """Every mode: a press held HOLD_SECONDS on "Отменить все" of a running
    copy's dialog, let go on it, brings the cancel question; its "Да" ends
    the copy. Leaves the session at rest, the copy over either way."""
    what = "a press held %.1f s on 'Отменить все' of a running copy's dialog, let go on it" % HOLD_SECONDS
    source = s.scratch("source/отмена.bin")
    steps.write_file(source, b"")
    os.truncate(source, CANCEL_COPY_BYTES)
    target, mark = start_copy(s, operator, source)
    with Stopped(operator) as held:
        dialog = cw.wait_windows(s.display, lambda w: cw.named(w, TRANSFER), 60, "the copy's dialog")
        checks.check(not cw.takes_input(s.display, dialog[0]), "the copy's dialog came up taking no input")
        at, seen = timely_press_point(s, what, dialog[0])
        said, sent, seconds = held_press(s, at, HOLD_SECONDS)
        # The test's own proof of the press's time: it went out no earlier
        # than `sent`, and the dialog has stood as it stood then since
        # `seen` at the latest (timely_press_point).
        print("%s: the press went out %.2f s or more after the test saw the dialog as it stood, the release %.2f s "
              "or more after the press; the client said: %s" % (what, sent - seen, seconds, said), flush=True)
        written = os.path.getsize(target)
    print("the operator was held up %.1f s; %d of %d bytes written when the button came up" %
          (held.seconds, written, CANCEL_COPY_BYTES), flush=True)
    checks.check(bool(TAKEN.search(said)) and sent - seen >= ARM_SECONDS and seconds >= HOLD_SECONDS,
                 "%s: the client took a press that went out %.2f s or more after the test saw the dialog as it stood "
                 "(its delay is %.1f s), let go %.2f s after it" % (what, sent - seen, ARM_SECONDS, seconds))
    question = None
    try:
        question = cw.wait_windows(s.display, cancel_question_or_gone, 60, "the cancel question")[0]
    except cw.WaitError as e:
        print("%s: %s" % (what, e), flush=True)
    if question is None:
        s.screenshot("cancel_question_failed")
    checks.check(question is not None and written < CANCEL_COPY_BYTES,
                 "%s: the cancel question %r comes (%s)" % (what, CANCEL_QUESTION, "%s_cancel_question.png" % s.name
                                                            if question else "none came, %s_cancel_question_failed.png"
                                                            % s.name))
    if question is not None:
        yes, _ = s.wait_screen(lambda im: e2e.consent_buttons(im, region(question[1:])), 60,
                               "the cancel question's buttons", name="cancel_question")
        # Held up again, the copy cannot end before the answer reaches the client.
        with Stopped(operator):
            time.sleep(READ_SECONDS)
            xdotool(s, "mousemove", *yes, "click", 1)
            cw.acted()
            answered = os.path.getsize(target)
    session_checks.check_step(checks, "the copy ends with the client's cancel", lambda: operator.wait_line(
        "^FILECOPY %d$" % CANCEL_RECEIVING, 120, mark))
    session_checks.check_step(checks, "the copy's dialog hides", lambda: cw.wait_windows(
        s.display, lambda w: cw.named(w, TRANSFER) is None, 60, "the copy's dialog hidden"))
    if question is not None:
        left = os.path.getsize(target) if os.path.exists(target) else 0
        checks.check(answered < CANCEL_COPY_BYTES and left < CANCEL_COPY_BYTES, "%s: its 'Да', clicked while the "
                     "copy ran (%d of %d bytes), ends the copy before the file is whole (%d bytes)" %
                     (what, answered, CANCEL_COPY_BYTES, left))
    return operator


def row_transfer_ends(s, checks, operator):
    """Every mode: the copy's dialog hides while the button is held on
    "Отменить все", the button let go off the client; then the client rests
    and "Отключиться" brings the disconnect question."""
    what = "the copy ended under a held press on 'Отменить все', let go off the client"
    rest = cpu_at_rest(s)
    print("in the session, before the copy, at rest: %.2f s of processor time in %.0f s" % (rest, REST_SECONDS),
          flush=True)
    checks.check(rest < REST_CPU_SECONDS, "in the session before the copy the client rests: %.2f s of processor "
                 "time in %.0f s (under %.1f s)" % (rest, REST_SECONDS, REST_CPU_SECONDS))

    source = s.scratch("source/поток.bin")
    steps.write_file(source, os.urandom(COPY_BYTES))
    target, mark = start_copy(s, operator, source)
    with Stopped(operator) as held:
        dialog = cw.wait_windows(s.display, lambda w: cw.named(w, TRANSFER), 60, "the copy's dialog")
        at = s.wait_screen(lambda im: cancel_all_button(im, dialog), 60, "'Отменить все'", name="transfer_dialog")
        time.sleep(READ_SECONDS)
        xdotool(s, "mousemove", *at)
        xdotool(s, "mousedown", 1)
        cw.acted()
        still = cw.named(cw.visible_windows(s.display), TRANSFER) is not None
        written = os.path.getsize(target)
    print("the operator was held up %.1f s; %d of %d bytes written when the button went down" %
          (held.seconds, written, COPY_BYTES), flush=True)
    try:
        checks.check(still and written < COPY_BYTES, "the copy still ran, its dialog shown, when the button went "
                     "down on 'Отменить все' (%d of %d bytes)" % (written, COPY_BYTES))
        session_checks.check_step(checks, "the copy ends with the client's cancel (all received) while the button "
                                  "is down", lambda: operator.wait_line("^FILECOPY %d$" % CANCEL_RECEIVING, 120, mark))
        session_checks.check_step(checks, "the copy's dialog hides while the button is down", lambda: cw.wait_windows(
            s.display, lambda w: cw.named(w, TRANSFER) is None, 60, "the copy's dialog hidden"))
    finally:
        away = off_the_client(s)
        xdotool(s, "mousemove", *away)
        xdotool(s, "mouseup", 1)
        cw.acted()
    print("the button came up at %s, off the client's windows" % (away,), flush=True)
    checks.check(os.path.getsize(target) == COPY_BYTES, "the whole file arrived")

    rest = cpu_at_rest(s)
    checks.check(rest < REST_CPU_SECONDS, "%s: then the client rests: %.2f s of processor time in %.0f s (under "
                 "%.1f s)" % (what, rest, REST_SECONDS, REST_CPU_SECONDS))

    dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 60, "the connection dialog")
    button = s.wait_screen(lambda im: (lambda g: g and disconnect_button(im, region(g)))(
        cw.geometry(s.display, dialog[0])), 60, "'Отключиться'")
    s.click(*button)
    try:
        question = e2e.wait_until(lambda: question_window(s.display), 60, "the disconnect question", poll=0.05)
    except e2e.WaitError as e:
        s.screenshot("disconnect_failed")
        return checks.check(False, "%s: one click on 'Отключиться' brings the disconnect question: %s "
                            "(%s_disconnect_failed.png)" % (what, e, s.name))
    time.sleep(SETTLE_SECONDS)
    s.screenshot("disconnect")
    return checks.check(question[1] == DISCONNECT_QUESTION, "%s: one click on 'Отключиться' brings the disconnect "
                        "question (%r; %s_disconnect.png)" % (what, question[1], s.name))


def main():
    checks = e2e.Checks()
    name = "held_button_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        # Each row takes what the one before left: the client's code, then
        # the session's operator.
        rows = ([row_box_unmapped] if MODE == "bare" else []) + [open_session, row_cancel_held, row_transfer_ends]
        left = code
        for row in rows:
            try:
                left = row(s, checks, left)
            except AssertionError as e:  # a bounded wait of the row's that ran out
                s.screenshot("%s_failed" % row.__name__)
                checks.check(False, "%s: %s (%s_%s_failed.png)" % (row.__name__, e, s.name, row.__name__))
                break
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
