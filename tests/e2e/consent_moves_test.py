#!/usr/bin/env python3
"""Clicks on the client's windows after they moved, clicks and keys that reach
a client held up (SIGSTOP) and meet it all at once when it goes on, and a
left-handed person's buttons: each press counts where and when it happened,
as the person saw the window then. Without a window manager ("bare"), under
openbox, under metacity and under openbox with the compositing manager picom
("picom").

- The consent question moved 170 px left (right, were it too near the
  screen's left edge) by another program (xdotool moves its top-level
  window; metacity keeps its frames where it put them, so there the program
  asks the manager to move the question's own window), and, under openbox
  (also beside picom), by the person with Alt+drag: 2.5 s later a click on
  "Запретить" where the question now stands, found on a fresh screenshot,
  refuses the operator.
- A move within a second starts the guard's second again: a click on
  "Разрешить" 0.3 s after another program moved the question answers
  nothing (the client's log: "A click was not taken"); one 1.5 s after the
  move (1.2 s after that refused click at least) permits.
- The question holds the keyboard, its focus ring on "Разрешить" (a click on
  its text, Tab, Shift+Tab, with a reader's pauses); the client is held up,
  the person clicks "Запретить" and presses Return 1.1 s later: when the
  client goes on, the click came first and refuses.
- The client is held up; the person clicks "Разрешить" 2 s after the
  question came, then moves the pointer 250 px away; when the client goes
  on, the click counts where it went down and permits.
- In the session so permitted (or, when that row failed, one permitted by
  a plain click): the connection dialog moved 150 px (Alt+drag under
  openbox, another program elsewhere), and 2.5 s later one click on
  "Отключиться" where it now stands brings the disconnect question; then
  the client held up, a click on "Отключиться" and the pointer 250 px away
  bring it too. Each is answered "Нет" by the keyboard: the session goes
  on.
- A left-handed person (the pointer's buttons mapped "3 2 1" by the core
  pointer mapping or by the pointer device's own map, the core mapping then
  untouched; bare and under openbox): their left button, the physical third,
  on "Разрешить" 2 s after the question came permits, also when the physical
  first, now the right button, clicked the question as it came.

Each row learns from the client's log whether its guard took or refused a
click ("A click was taken", "A click was not taken") and from the operator
whether it was permitted or refused. That a press answered nothing is known
once the question, still open and unanswered, has been drawn anew three
times after the client's word on it (four after the press, when the client
said nothing of it): its countdown changes every second, so each new picture
is a later frame of the client, and an answered question is gone by then
(a row that needs an answer fails so without waiting longer). The
disconnect question must come after one click. A row fails on the first
attempt in which the client meets its acts otherwise than it needs; it is
made again (at most three times, with a fresh request) only when its own
act provably did not happen as it needs: the test's own times say that the
click meant for 0.3 s after a move went out 0.9 s or more after it. A
question a row leaves open is refused by a click once read, and a
connected operator goes away, before the next row asks anew.

Screenshots (in the output folder): <name>_moved_<how>.png, the question
where it stands after the move; <name>_ring.png, its focus ring on
"Разрешить"; <name>_dialog_moved.png, the dialog after its move; a failing
row saves <name>_<row>_failed.png.

usage: consent_moves_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox|metacity|picom>
"""
import functools
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import client_windows as cw  # noqa: E402
import consent_steps as cs  # noqa: E402
import key_streams as ks  # noqa: E402
from consent_steps import disconnect_button, question_window  # noqa: E402
from client_log import REFUSED, TAKEN, VERDICT, log_mark, logged_since, region, wait_seconds_after  # noqa: E402
import client_log  # noqa: E402

# The rows learn what came of their acts from their own waits, not from
# xdotool's exit status.
xdotool = functools.partial(client_log.xdotool, check=False)

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]
# openbox moves a window that the person drags with Alt held (its default
# bindings); metacity's modifier for that is another here.
ALT_DRAG = MODE in ("openbox", "picom")

# How far the question and the dialog are moved, and how far the pointer
# goes on after a click.
QUESTION_MOVE = 170
DIALOG_MOVE = 150
POINTER_AWAY = 250
# A row whose own acts did not happen as it needs is made at most this many times.
ATTEMPTS = 3
# New pictures of the open question that prove a press answered nothing:
# after the client's word on it (that frame's own picture may be the first),
# and after the press went out when the client said nothing (the frame that
# read it may have been drawn before that).
FRAMES_AFTER_WORD = 3
FRAMES_AFTER_PRESS = 4
# The pointer's first buttons for a left-handed person, and the usual ones.
LEFT_HANDED = [3, 2, 1]
RIGHT_HANDED = [1, 2, 3]


# The operator asked last: a row whose wait ran out ends its request.
LAST_OPERATOR = [None]


# ------------------------------------------------------------ small steps
def ask(s, code, label):
    """An operator asks for `code` once the person has left the client alone
    for a while; returns it and its question (id, name, x, y, w, h) once
    that is mapped, with the time it was seen mapped."""
    cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label=label, timeout_s=600)
    operator.known = known
    LAST_OPERATOR[0] = operator
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the question", poll=0.05)
    return operator, box, time.monotonic()


def answers(operator):
    return operator.process.count(operator.connected), operator.process.count(operator.refused)


def click(s, x, y, button=1):
    """A person's click at (x, y); returns when it went out."""
    xdotool(s, "mousemove", x, y, "click", button)
    cw.acted()
    return time.monotonic()


def buttons(s, wid, what, shot=None):
    """The consent question `wid`'s buttons ((permit), (refuse)) where a
    fresh screenshot shows them within the window as it now stands."""
    def found(image):
        where = cw.geometry(s.display, wid)
        return where and e2e.consent_buttons(image, region(where))
    return s.wait_screen(found, 60, "the buttons of %s" % what, name=shot)


def disconnect_at(s, wid, shot=None):
    """Where a fresh screenshot shows the dialog `wid`'s "Отключиться"."""
    def found(image):
        where = cw.geometry(s.display, wid)
        return where and disconnect_button(image, region(where))
    return s.wait_screen(found, 60, "'Отключиться'", name=shot)


def away_from(x, y):
    """A point POINTER_AWAY px below (x, y), or above it near the screen's bottom."""
    return (x, y + POINTER_AWAY) if y + POINTER_AWAY < e2e.SCREEN[1] - 10 else (x, y - POINTER_AWAY)


class Held:
    """Holds the client up (SIGSTOP) while the block runs and lets it go on
    (SIGCONT) after."""

    def __init__(self, s):
        self.pid = s.client.proc.pid

    def __enter__(self):
        os.kill(self.pid, signal.SIGSTOP)
        e2e.wait_until(lambda: self.state() in ("T", "t"), 20, "the client held up", poll=0.01)
        return self

    def __exit__(self, *exc):
        os.kill(self.pid, signal.SIGCONT)
        return False

    def state(self):
        with open("/proc/%d/stat" % self.pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]


# ------------------------------------------------------------ moves
def mover(s, wid):
    """The window another program moves for `wid`: its top-level window (a
    manager's frame, or the window itself). metacity redirects a move of its
    frames to itself and leaves them where they stand, so there the program
    moves `wid` itself, which the manager takes as the window's request to
    move."""
    return wid if MODE == "metacity" else cw.toplevel(s.display, wid)


def move(s, wid, dx, how):
    """Moves the client's window `wid` by `dx` px sideways: "program" by
    another program (xdotool windowmove), "alt-drag" by the person dragging
    it with Alt held, in ten steps, from a point within it. Returns (where
    it stood, where it stands, when it came there)."""
    before = cw.geometry(s.display, wid)
    x, y, w, h = before
    if how == "program":
        top = mover(s, wid)
        tx, ty = cw.geometry(s.display, top)[:2] if top != wid else (x, y)
        if top != wid:
            # A frame's geometry is its own area: its position is its border's.
            info = subprocess.run(["xwininfo", "-id", top], env=s.x_env(), capture_output=True, text=True,
                                  timeout=20).stdout
            border = int(re.search(r"Border width:\s+(\d+)", info).group(1))
            tx, ty = tx - border, ty - border
        xdotool(s, "windowmove", top, tx + dx, ty)
    else:
        gx, gy = x + w // 2, y + min(cs.TEXT_DY, h // 2)
        steps = 10
        # xdotool's key and button events go through XTest, as a person's do.
        xdotool(s, "mousemove", gx, gy)
        xdotool(s, "keydown", "alt")
        try:
            time.sleep(0.15)
            xdotool(s, "mousedown", 1)
            try:
                for i in range(1, steps + 1):
                    time.sleep(0.05)
                    xdotool(s, "mousemove", gx + dx * i // steps, gy)
                time.sleep(0.15)
            finally:
                xdotool(s, "mouseup", 1)
        finally:
            xdotool(s, "keyup", "alt")
    # The window has moved once it stands at least half the way off its place.
    after = e2e.wait_until(lambda: (lambda g: g and abs(g[0] - x) >= abs(dx) // 2 and g)(
        cw.geometry(s.display, wid)), 20, "the window moved by %d px (%s)" % (dx, how), poll=0.02)
    return before, after, time.monotonic()


def sideways(where, dx):
    """`dx` to the left, or to the right when the window's left edge stands
    too near the screen's."""
    return -dx if where[0] >= dx + 10 else dx


# ------------------------------------------------------------ outcomes
def outcome(s, operator, wid, mark):
    """What came of a press on the consent question `wid` that went out
    before this is called, the client's log from `mark` on: (the client's
    word on it or None, "permitted" | "refused" | "open"). "open": the
    question still stands unanswered after it was drawn anew
    FRAMES_AFTER_WORD times since the client's word on the press (or
    FRAMES_AFTER_PRESS times since the press when the client said nothing)."""
    seen = {"last": None, "new": 0, "word_at": None}

    def look():
        if sum(answers(operator)):
            return "answered"
        if seen["word_at"] is None and logged_since(s, mark, VERDICT):
            seen["word_at"] = seen["new"]
        where = cw.geometry(s.display, wid)
        if where is None or question_window(s.display) is None:
            return "answered"
        picture = s.grab().crop(region(where)).tobytes()
        if seen["last"] is not None and picture != seen["last"]:
            seen["new"] += 1
        seen["last"] = picture
        if seen["word_at"] is not None:
            return "open" if seen["new"] - seen["word_at"] >= FRAMES_AFTER_WORD else None
        return "open" if seen["new"] >= FRAMES_AFTER_PRESS else None

    result = e2e.wait_until(look, 120, "the question answered or drawn anew unanswered", poll=0.1)
    if result == "open":
        # Watched a while longer all the same, as the other consent tests watch
        # for an answer that must not come.
        time.sleep(cs.SETTLE_SECONDS)
        if sum(answers(operator)):
            result = "answered"
    if result == "answered":
        # The question went: the operator hears how.
        e2e.wait_until(lambda: sum(answers(operator)), 120, "the operator's answer")
        permitted, _ = answers(operator)
        result = "permitted" if permitted else "refused"
    said = logged_since(s, mark, VERDICT)
    return (said[0] if said else None), result


def client_word(s, operator, wid, mark):
    """The client's word on a press on the question `wid` that went out
    before this is called (its log from `mark` on), or None when the
    question was answered or drawn anew FRAMES_AFTER_PRESS times without
    it."""
    seen = {"last": None, "new": 0}

    def look():
        said = logged_since(s, mark, VERDICT)
        if said:
            return said
        where = cw.geometry(s.display, wid)
        if sum(answers(operator)) or where is None:
            return "none"
        picture = s.grab().crop(region(where)).tobytes()
        if seen["last"] is not None and picture != seen["last"]:
            seen["new"] += 1
        seen["last"] = picture
        return "none" if seen["new"] >= FRAMES_AFTER_PRESS else None

    said = e2e.wait_until(look, 120, "the client's word on the press", poll=0.05)
    return said[0] if said != "none" else None


def met(word, result, wanted_word, wanted_result):
    """None when the client's `word` and the `result` are those wanted; else what it did."""
    took = None if word is None else ("taken" if TAKEN.search(word) else "refused")
    if took == wanted_word and result == wanted_result:
        return None
    return "the click was %s, the question %s (the client said: %s)" % (
        took or "met without a word", "still open" if result == "open" else result, word or "nothing")


def end_request(s, operator):
    """Ends the operator's request whatever came of it: a question still
    open is refused by a person's click where the screen shows "Запретить"
    (a client that misplaces presses may take it for another answer, or for
    none: the question then closes by itself when its countdown runs out),
    and a connected operator goes away. Returns the client's next
    connection code."""
    box = question_window(s.display)
    if box is not None and not sum(answers(operator)) and operator.process.proc.poll() is None:
        _, refuse = buttons(s, box[0], "the open question")
        s.click(*refuse)
        e2e.wait_until(lambda: sum(answers(operator)) or operator.process.proc.poll() is not None or
                       question_window(s.display) is None, 180, "the open question answered or run out")
    if operator.process.proc.poll() is None:
        operator.quit()
    code = s.wait_code(120, operator.known)
    e2e.wait_until(lambda: question_window(s.display) is None, 60, "the question closed")
    return code


class Redo(str):
    """Why a row's own act provably did not happen as the row needs: the row
    is made again (made_row)."""


def made_row(s, checks, what, shot, needs, attempt, code, keep=False):
    """Makes a row: `attempt(code)` asks for `code`, acts and returns
    (operator, None) when the client met its acts as the row needs,
    (operator, a Redo) when the row's own act provably did not happen as it
    needs, else (operator, what the client did instead), which fails the row
    at once (the screen then goes to <name>_<shot>_failed.png). Only a Redo
    makes the row again, with a fresh request, at most ATTEMPTS times. The
    request is ended, but for a row met so when `keep`. Returns (the last
    operator, whether the row was met so, the code to ask for next)."""
    for n in range(ATTEMPTS):
        try:
            operator, miss = attempt(code)
        except AssertionError as e:  # a bounded wait of the row's that ran out
            operator, miss = LAST_OPERATOR[0], "%s" % e
        if miss is None:
            checks.check(True, "%s: the client %s" % (what, needs))
            return operator, True, code if keep else end_request(s, operator)
        if not isinstance(miss, Redo):
            s.screenshot("%s_failed" % shot)
            checks.check(False, "%s: the client %s (attempt %d: %s; permitted %d, refused %d; %s_%s_failed.png)" %
                         ((what, needs, n + 1, miss) + answers(operator) + (s.name, shot)))
            return operator, False, end_request(s, operator)
        print("%s: %s: made again" % (what, miss), flush=True)
        code = end_request(s, operator)
    checks.check(False, "%s: the row's own act did not happen as it needs in %d attempts (the last: %s)" %
                 (what, ATTEMPTS, miss))
    return operator, False, code


def read_question(s, box, came):
    """Waits until the question `box` shows its buttons; returns them and
    the moment a person's click on them 2 s after the question came is due:
    1.5 s after they showed at least (the client drew them, so it has met
    the question's coming into sight by then)."""
    permit, refuse = buttons(s, box[0], "the question")
    return permit, refuse, max(came + 2.0, time.monotonic() + 1.5)


# ------------------------------------------------------------ the rows
# The question moved, and a click on "Запретить" 2.5 s later where it now
# stands: by whom it is moved, and in which modes.
MOVED = [
    ("program", "another program moved the question", lambda: True),
    ("alt-drag", "the person moved the question with Alt+drag", lambda: ALT_DRAG),
]


def row_moved(s, checks, code, how, what):
    what = "a click on 'Запретить' 2.5 s after %s" % what

    def attempt(code):
        operator, box, came = ask(s, code, "operator_moved_%s" % how)
        wid = box[0]
        read_question(s, box, came)
        wait_seconds_after(came, 1.0)
        before, after, moved = move(s, wid, sideways(box[2:], QUESTION_MOVE), how)
        print("%s: the question moved from %s to %s" % (how, before, after), flush=True)
        wait_seconds_after(moved, 2.0)
        _, refuse = buttons(s, wid, "the moved question", shot="moved_%s" % how)
        wait_seconds_after(moved, 2.5)
        mark = log_mark(s)
        click(s, *refuse)
        word, result = outcome(s, operator, wid, mark)
        return operator, met(word, result, "taken", "refused")

    return made_row(s, checks, what, "moved_%s" % how, "takes it and refuses the operator", attempt, code)[2]


def row_move_restarts(s, checks, code):
    """Another program moves the question 2.5 s after it came; a click on
    "Разрешить" where it now stands 0.3 s after the move is refused and
    answers nothing; one 1.5 s after the move permits (and 1.2 s after the
    refused press at least, which starts the second again: the client's
    word on that press comes first, so the client has met the move by then)."""
    what = "a click on 'Разрешить' 0.3 s after another program moved the question, then one 1.5 s after"

    def attempt(code):
        operator, box, came = ask(s, code, "operator_move_restarts")
        wid = box[0]
        permit, _, _ = read_question(s, box, came)
        wait_seconds_after(came, 2.5)
        before, after, moved = move(s, wid, sideways(box[2:], QUESTION_MOVE), "program")
        at = (permit[0] + after[0] - before[0], permit[1] + after[1] - before[1])
        wait_seconds_after(moved, 0.3)
        mark = log_mark(s)
        first = click(s, *at)
        if first - moved > 0.9:
            return operator, Redo("the click went out %.2f s after the move" % (first - moved))
        word = client_word(s, operator, wid, mark)
        if word is None or not REFUSED.search(word) or sum(answers(operator)):
            return operator, "a click 0.3 s after the move: %s" % met(word, "open" if not sum(answers(operator))
                                                                          else "answered", "refused", "open")
        checks.check(True, "a click 0.3 s after the move is refused (%s)" % word)
        heard = time.monotonic()
        where = cw.geometry(s.display, wid)
        if where != after:
            return operator, "the question moved on by itself from %s to %s" % (after, where)
        wait_seconds_after(max(moved + 1.5, first + 1.2, heard + 1.2), 0.0)
        mark = log_mark(s)
        second = click(s, *at)
        word, result = outcome(s, operator, wid, mark)
        miss = met(word, result, "taken", "permitted")
        return operator, miss and "then a click %.2f s after the move: %s" % (second - moved, miss)

    return made_row(s, checks, what, "move_restarts", "refuses the first, answering nothing, and permits by the "
                    "second", attempt, code)[2]


def ring_pixels(image, centre):
    """How many pixels near the focus ring's colour stand around the button
    at `centre` (a 150 x 24 button; its ring stands 3 pixels outside it,
    clear of the neighbouring button 20 pixels away)."""
    crop = image.crop((centre[0] - 85, centre[1] - 20, centre[0] + 86, centre[1] + 21))
    return sum(1 for r, g, b in crop.getdata()
               if abs(r - cs.RING[0]) + abs(g - cs.RING[1]) + abs(b - cs.RING[2]) < 40)


def ring_on(image, centre, other):
    """Whether the focus ring shows around the button at `centre`, not around the one at `other`."""
    return ring_pixels(image, centre) >= 60 and ring_pixels(image, other) < 60


def row_key_order(s, checks, code):
    """The question holds the keyboard, its ring on "Разрешить"; the client
    is held up; a click on "Запретить", Return 1.1 s later; the client goes
    on: the click came first, and refuses."""
    what = "a click on 'Запретить' then Return 1.1 s later, the ring on 'Разрешить', the client held up"

    def attempt(code):
        operator, box, came = ask(s, code, "operator_key_order")
        wid, _, x, y, w, _ = box
        permit, refuse, _ = read_question(s, box, came)
        time.sleep(cw.READ_SECONDS)
        mark = log_mark(s)
        click(s, x + w // 2, y + cs.TEXT_DY)
        try:
            e2e.wait_until(lambda: cw.focused_window(s.display) == wid, 20, "the focus on the clicked question")
        except e2e.WaitError as e:
            return operator, "a click on its text gave it no keyboard: %s (the client said: %s)" % (
                e, " / ".join(logged_since(s, mark, VERDICT)) or "nothing")
        time.sleep(cw.READ_SECONDS)
        ks.press(s.display, "Tab")
        time.sleep(cw.READ_SECONDS)
        xdotool(s, "keydown", "Shift_L", "sleep", "0.15", "key", "Tab", "sleep", "0.1", "keyup", "Shift_L")
        cw.acted()
        try:
            s.wait_screen(lambda im: ring_on(im, permit, refuse), 20, "the ring on 'Разрешить'", name="ring")
        except e2e.WaitError as e:
            return operator, "after Tab and Shift+Tab: %s (%s_ring.png)" % (e, s.name)
        time.sleep(cw.READ_SECONDS)
        mark = log_mark(s)
        with Held(s):
            clicked = click(s, *refuse)
            wait_seconds_after(clicked, 1.1)
            ks.press(s.display, "Return")
            wait_seconds_after(time.monotonic(), 0.3)
        word, result = outcome(s, operator, wid, mark)
        return operator, met(word, result, "taken", "refused")

    return made_row(s, checks, what, "key_order", "takes the click first and refuses the operator", attempt,
                    code)[2]


def row_held_click_permits(s, checks, code):
    """The client held up from half a second before a click on "Разрешить"
    2 s after the question came; the pointer 250 px away 0.3 s after the
    click, the client let go 0.3 s after that: the click counts where it
    went down and permits. Returns the operator (in session when the row
    permitted) and the code."""
    what = "a click on 'Разрешить' 2 s after the question came, the pointer moved away, the client held up"

    def attempt(code):
        operator, box, came = ask(s, code, "operator_held_click")
        wid = box[0]
        permit, _, due = read_question(s, box, came)
        wait_seconds_after(due, -0.5)
        mark = log_mark(s)
        with Held(s):
            wait_seconds_after(due, 0.0)
            clicked = click(s, *permit)
            wait_seconds_after(clicked, 0.3)
            xdotool(s, "mousemove", *away_from(*permit))
            wait_seconds_after(time.monotonic(), 0.3)
        word, result = outcome(s, operator, wid, mark)
        return operator, met(word, result, "taken", "permitted")

    # The session of a permitted operator serves the dialog's rows.
    operator, _, code = made_row(s, checks, what, "held_click", "takes it and permits", attempt, code, keep=True)
    return operator, code


def session_for_dialog(s, operator, code):
    """An operator in session: `operator` when it is connected, else a new
    one permitted by a person's click once the question was read."""
    if operator.process.count(operator.connected) and in_session(operator):
        return operator
    cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="operator_session", timeout_s=600)
    operator.known = known
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the question", poll=0.05)
    permit, _ = buttons(s, box[0], "the question")
    s.click(*permit)
    operator.process.wait_line(operator.connected, 120)
    return operator


def in_session(operator):
    return operator.process.count(operator.refused) == 0 and operator.process.proc.poll() is None


def dialog_ready(s):
    """The connection dialog, brought forward and read: (id, x, y, w, h)."""
    dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 60, "the connection dialog")
    cw.bring_forward(s.display, dialog[0])
    time.sleep(cw.READ_SECONDS)
    return dialog


def disconnect_comes(s, checks, operator, what, mark, shot):
    """Checks that the disconnect question came after the click (one click:
    it must come); answers it "Нет" by the keyboard and checks that the
    session goes on."""
    try:
        question = e2e.wait_until(lambda: question_window(s.display), 60, "the disconnect question", poll=0.05)
    except e2e.WaitError as e:
        s.screenshot(shot)
        return checks.check(False, "%s: the disconnect question comes: %s; the client said of the press: %s "
                            "(%s_%s.png)" % (what, e, " / ".join(logged_since(s, mark, VERDICT)) or "nothing",
                                             s.name, shot))
    checks.check(True, "%s: the disconnect question comes (the client said: %s)" %
                 (what, " / ".join(logged_since(s, mark, VERDICT)) or "nothing"))
    try:
        e2e.wait_until(lambda: cw.focused_window(s.display) == question[0], 20,
                       "the focus on the disconnect question")
        time.sleep(cw.READ_SECONDS)
        ks.press(s.display, "Tab")
        time.sleep(cw.READ_SECONDS)
        ks.press(s.display, "Return")
        cw.acted()
        e2e.wait_until(lambda: question_window(s.display) is None, 20, "the disconnect question answered")
    except e2e.WaitError as e:
        return checks.check(False, "%s: the disconnect question answered 'Нет' by the keyboard: %s" % (what, e))
    time.sleep(cs.SETTLE_SECONDS)
    return checks.check(in_session(operator), "%s: the disconnect question answered 'Нет': the session goes on" %
                        what)


def row_dialog_moved(s, checks, operator):
    """In a session the dialog is moved 150 px (Alt+drag under openbox,
    another program elsewhere); 2.5 s later one click on "Отключиться"
    where it now stands brings the disconnect question."""
    how = "alt-drag" if ALT_DRAG else "program"
    what = "one click on 'Отключиться' 2.5 s after the dialog was moved (%s)" % how
    dialog = dialog_ready(s)
    before, after, moved = move(s, dialog[0], sideways(dialog[1:], DIALOG_MOVE), how)
    print("%s: the dialog moved from %s to %s" % (how, before, after), flush=True)
    wait_seconds_after(moved, 2.0)
    button = disconnect_at(s, dialog[0], shot="dialog_moved")
    wait_seconds_after(moved, 2.5)
    mark = log_mark(s)
    click(s, *button)
    return disconnect_comes(s, checks, operator, what, mark, "dialog_moved_failed")


def row_held_disconnect(s, checks, operator):
    """In a session, the client held up: a click on "Отключиться", the
    pointer 250 px away 0.3 s later, the client let go 0.3 s after that: the
    disconnect question comes."""
    what = "a click on 'Отключиться', the pointer moved away, the client held up"
    dialog = dialog_ready(s)
    button = disconnect_at(s, dialog[0])
    mark = log_mark(s)
    with Held(s):
        wait_seconds_after(time.monotonic(), 0.3)
        clicked = click(s, *button)
        wait_seconds_after(clicked, 0.3)
        xdotool(s, "mousemove", *away_from(*button))
        wait_seconds_after(time.monotonic(), 0.3)
    return disconnect_comes(s, checks, operator, what, mark, "held_disconnect_failed")


# A left-handed person's buttons. xdotool presses its buttons through XTest,
# which presses a physical button of the XTest pointer device: the X server
# maps it by that device's own button map, then by the core pointer mapping,
# as it does a mouse's. With either mapped "3 2 1", xdotool's button 3
# reaches a window as the first button and its button 1 as the third (xev
# shows the same).
#
# How the buttons are made left-handed: "core", the core pointer mapping
# (xmodmap); "device", the XTest pointer's own map (what `xinput
# set-button-map` sets), the core mapping untouched; set "while" the
# question shows or "before" it came. `right_first`: the physical first
# button, now the right, clicks the question's text as soon as it is mapped,
# too early for any click, and the left button's click comes 1.2 s after
# that at least: a client that took the physical first button's press for
# the left button's (a mapping read wrongly, or a press paired with another
# button's raw press) judges the left click too early and answers nothing.
# Every row's left click on "Разрешить" 2 s after the question came is taken
# and permits.
LEFT_HANDED_ROWS = [
    ("core", "while", False),
    ("core", "before", True),
    ("device", "while", False),
    ("device", "before", True),
]
MAPPED_BY = {"core": "the core pointer mapping", "device": "the pointer device's own map"}


def pointer_map(s, mapped_by, buttons):
    """Maps the pointer's first three buttons to `buttons` the way `mapped_by` says."""
    if mapped_by == "core":
        subprocess.run(["xmodmap", "-e", "pointer = %s" % " ".join(map(str, buttons))], env=s.x_env(),
                       capture_output=True, timeout=20, check=True)
    else:
        cs.device_button_map(s.display, cs.XTEST_POINTER, buttons)


def row_left_handed(s, checks, code, mapped_by, when, right_first):
    what = "a left-handed person (%s, set %s the question came)%s: their left button (the physical third) on " \
           "'Разрешить' 2 s after the question came" % (
               MAPPED_BY[mapped_by], "before" if when == "before" else "after",
               ", the physical first button, now the right, on its text as it came" if right_first else "")
    shot = "left_handed_%s_%s%s" % (mapped_by, when, "_right_first" if right_first else "")

    def attempt(code):
        if when == "before":
            pointer_map(s, mapped_by, LEFT_HANDED)
        try:
            operator, box, came = ask(s, code, "operator_%s" % shot)
            wid, _, x, y, w, _ = box
            right = click(s, x + w // 2, y + cs.TEXT_DY, button=1) if right_first else None
            permit, _, due = read_question(s, box, came)
            if when == "while":
                pointer_map(s, mapped_by, LEFT_HANDED)
            wait_seconds_after(due if right is None else max(due, right + 1.2), 0.0)
            mark = log_mark(s)
            click(s, *permit, button=3)
            word, result = outcome(s, operator, wid, mark)
        finally:
            pointer_map(s, mapped_by, RIGHT_HANDED)
        return operator, met(word, result, "taken", "permitted")

    return made_row(s, checks, what, shot, "takes it and permits", attempt, code)[2]


def main():
    checks = e2e.Checks()
    name = "consent_moves_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        for how, what, here in MOVED:
            if here():
                code = row_moved(s, checks, code, how, what)
        code = row_move_restarts(s, checks, code)
        code = row_key_order(s, checks, code)
        operator, code = row_held_click_permits(s, checks, code)
        operator = session_for_dialog(s, operator, code)
        for what, row in (("the dialog moved", row_dialog_moved), ("the client held up", row_held_disconnect)):
            # A row that found no disconnect question leaves the session as it was.
            if in_session(operator) and question_window(s.display) is None:
                try:
                    row(s, checks, operator)
                except AssertionError as e:  # a bounded wait of the row's that ran out
                    checks.check(False, "a click on 'Отключиться', %s: %s" % (what, e))
        code = end_request(s, operator)
        if MODE in ("bare", "openbox"):
            for mapped_by, when, right_first in LEFT_HANDED_ROWS:
                code = row_left_handed(s, checks, code, mapped_by, when, right_first)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
