#!/usr/bin/env python3
"""The consent question never comes to hold the keyboard, nor takes a click,
unless the person chooses it with it in sight: without a window manager
("bare"), under openbox, under metacity (another focus model, without its
compositor) and under openbox with the compositing manager picom beside it
("picom": the X server reports every window unobscured there).

Two other programs' windows stand for the person's terminal A (it covers the
connection dialog, where the question comes up) and an editor B used before
it; both are ordinary managed windows. Each row's keys come 1.5 s apart, as a
person types, and must answer nothing at all (neither permission nor
refusal); the question stays open, and under a manager the keys reach the
program it focused:

- A closes while the question is open: the manager's fallback focuses B, not
  the question ("Up, Up, Return" reach B); bare, the focus falls to the
  pointer's window, the question under the pointer: its keys count for
  nothing;
- a quick Alt+Tab from A, meant to go back to B, lands on B (managed only);
- the question comes up under the pointer as the person clicks in A 0.2 s
  later: the click is refused and gives it no keyboard ("Up, Up, Return"
  reach A);
- a click on the connection dialog, then an operator asks 1.3 s later: the
  question does not take the focus, which stays with the dialog (there three
  Ups and Return move its own ring and copy the code, which changes nothing);
- A's popup (an override-redirect window that closes on a press, as a menu)
  stands over the question's answers, its title and text in sight, as it
  comes; 2.5 s later the person double-clicks the popup where "Разрешить"
  stands under it: the first press closes the popup, the second lands on
  the question and answers nothing; the same with the popup over the whole
  question;
- another program moves the question to the screen's bottom edge (a strip of
  it left on the screen) and back where it stood; a click 0.3 s after it is
  back, where "Разрешить" stands: nothing;
- another window of the person's, R (kept above, as a terminal may be),
  stands over the question's answers, its title in sight, as it comes;
  2.5 s later another program raises the question (xdotool raises its
  top-level window; under metacity, which keeps its own order of its frames,
  a pager asks for the raise), and the person clicks 0.3 s later in R, where
  "Разрешить" now stands: nothing;
- the client is held up (SIGSTOP) 0.3 s after the question came and goes on
  (SIGCONT) 1.4 s later; a click on "Разрешить" 0.6 s after the question
  came, sent while the client is held up: nothing;
- R stands over the question's answers, its title in sight, for 2.5 s; the
  client is held up (SIGSTOP), the person clicks the question's title (the
  manager raises it over R, uncovering its answers), 0.3 s later
  "Разрешить", and the client goes on (SIGCONT) 0.3 s after that: the
  title's press is taken, the answer's refused, nothing is answered
  (managed only);
- B has the screen in full screen as the question comes (bare: B covers the
  screen and keeps itself above the windows that come), leaves full screen
  3 s later, and the person clicks 0.3 s later where "Разрешить" now stands:
  nothing; a click a second later permits. Bare, also B going full screen
  over the question once it shows.

Each row learns from the client's log whether its guard refused or took a
click ("A click was not taken", "A click was taken"), not from the test's
clock. A row fails on the first attempt in which the client meets a click
otherwise than the row needs: a row that must refuse fails as soon as the
client takes a click or answers, a row that must take one as soon as the
client refuses it. A row is made again with a fresh request (at most three
times) only when its own act did not happen as it needs, by the test's own
proof: the client's word on the click comes before the question came up in
its log, another program's window got the click (its output says so), or
the test cannot show that its click went out within the question's second:
the click's command returned (xdotool closes its connection, which waits
until the server has taken the click) a second or more after the client
logged that it shows the question (the log's clock is the machine's: the
test's look at the screen may come late on a loaded machine) or after the
test saw another program's move of the question done, or the test's own
times of its acts say that it sent the click too late (the X server stamps
a click as xdotool sends it, so an early click stays early however late
the client meets it).

And the ways that answer: one click on "Разрешить" 1.5 s after the question
came permits, and so does one 1.6 s after it while the client is held up
from 1.0 s to 2.0 s, also while a window kept above (another program's, with the
manager's above state; bare, raising itself over every window that comes)
covers the question's title; R brought over the question's answers again,
another program raising the question 2.5 s later, and a click 1.2 s after
that raise permits; a click on the question, then Tab, a pause, Shift+Tab, a
pause and Return permits; the disconnect question opened by a
click on "Отключиться" takes the keyboard, and Tab, a pause and Return
answer it ("Нет": the session goes on).

Screenshots (in the output folder): <name>_unfocused.png, the question above
A without the focus; <name>_popup.png, A's popup over the question's answers;
<name>_popup_whole.png, the popup over the whole question; <name>_under_r.png,
R over the question's answers, and <name>_raised.png, the question raised
over R as the click 0.3 s later goes out (or once the client has painted
its answers, when it had not yet); <name>_under_r2.png, R over the
answers before the held-up client's two presses; <name>_covered.png, the question's
title under the window kept above; <name>_hidden.png, the
question under B in full screen (bare also <name>_hidden_after.png, B gone
full screen over the question); <name>_ring.png, the focus ring after a
click and Tab.

usage: consent_focus_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox|metacity|picom>
"""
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
from client_log import day_seconds  # noqa: E402
import consent_steps as cs  # noqa: E402
import key_streams as ks  # noqa: E402
from consent_steps import answer_and_wait, disconnect_button, question_window  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]
MANAGED = MODE != "bare"

# A person's pace: each key this long after the one before.
KEY_PAUSE = 1.5
UP_UP_RETURN = ["Up", KEY_PAUSE, "Up", KEY_PAUSE, "Return"]
# B, the editor used before A: in a corner of the main monitor (its full
# screen covers that monitor, where the question comes up), clear of the
# dialog.
B_RECT = (10, 10, 300, 140)
# A row whose own acts did not happen as it needs (see made_row) is made at
# most this many times.
ATTEMPTS = 3
# What the client logs of a press on one of its windows: its guard refused
# it, or took it (before it named taken presses, a taken press on a window
# that took no input was known by the keyboard it gave that window).
REFUSED = re.compile(r"A click was not taken")
TAKEN = re.compile(r"A click was taken|A click on a window of the client gives it the keyboard")
# What the client logs when a window it shows on its own (the question) is mapped.
VERDICT = re.compile(r"A click was (not )?taken")
SHOWN = re.compile(r"A window of the client comes up without taking the keyboard focus")
# The question's title band (views/palette.h) and A's popup's ground
# (tests/e2e/x_session_probe.cpp).
TITLE_BAND = (0, 63, 96)
POPUP_GROUND = (255, 248, 192)
# How far down the question's title band the window kept above reaches.
TITLE_COVER = 30
# Where the question comes up (x, y, width, height) and where its permit
# button stands in it (dx, dy), learnt from the first question in sight; how
# far below its requested place a managed window's own area starts (the
# manager's title bar).
LAYOUT = {}


class Program:
    """Another program's managed window, named `name` (tests/e2e/x_session_probe.cpp)."""

    def __init__(self, s, name, rect):
        self.s, self.name = s, name
        self.process = e2e.Process(name, [PROBE] + [str(v) for v in rect] + ["managed", name], env=s.x_env(),
                                   stdin=True, log_path=os.path.join(s.out_dir, "%s_%s.log" % (s.name, name)))
        s.others.append(self.process)
        self.process.wait_line("^READY$", 20)
        self.id = e2e.wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--name", "^%s$" % name], env=s.x_env(), capture_output=True, text=True,
            timeout=20).stdout.split(), 60, name)[0]

    def focus(self):
        cw.bring_forward(self.s.display, self.id)

    def mark(self):
        return self.process.mark()

    def keys_since(self, mark):
        return ks.received_keys(self.process.lines, mark, self.process.send)

    def full_screen(self, on):
        self._ask("fullscreen %s" % ("on" if on else "off"), "^FULLSCREEN %s$" % ("on" if on else "off"))

    def above(self, on):
        """Keeps the window above the others, as the manager's above state
        does (bare: it raises itself over every window that comes), or stops."""
        self._ask("above %s" % ("on" if on else "off"), "^ABOVE %s$" % ("on" if on else "off"))

    def popup(self, rect):
        """Shows the program's popup over the screen rectangle `rect`; it
        closes on the first press on it."""
        self._ask("popup %d %d %d %d" % tuple(rect), "^POPUP shown$")

    def _ask(self, command, answer):
        mark = self.process.mark()
        self.process.send(command)
        self.process.wait_line(answer, 20, mark)

    def close(self):
        self.process.stop()
        e2e.wait_until(lambda: not cw.geometry(self.s.display, self.id), 20, "%s gone" % self.name)


def ask(s, code, label, quiet=True):
    """An operator asks for `code` (after the person has left the client alone
    for a while, unless `quiet` is false); returns it and its question once
    that is mapped."""
    if quiet:
        cw.wait_quiet()
    operator = start_operator(s, code, label)
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the question", poll=0.05)
    return operator, box


def start_operator(s, code, label):
    """An operator that asks for `code`, knowing how many codes the client had
    and where its log stood before it asked."""
    known = len(s.codes())
    asked_at = log_mark(s)
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label=label, timeout_s=600)
    operator.known = known
    operator.asked_at = asked_at
    return operator


def ask_shown(s, code, label):
    """As ask, but returns as soon as the client logged that it shows the
    question and its window (the first question's) can be seen, with the
    place the first question took (LAYOUT) as its place ((id, None, x, y,
    width, height)): a loaded machine's test reads all the screen's windows
    much later."""
    cw.wait_quiet()
    operator = start_operator(s, code, label)
    e2e.wait_until(lambda: shown_at(s, operator) is not None, 120, "the client's word that it shows the question",
                   poll=0.02)
    # The client shows each question in the same window: one look at it.
    def viewable():
        return "IsViewable" in subprocess.run(["xwininfo", "-id", LAYOUT["id"]], env=s.x_env(), capture_output=True,
                                              text=True, timeout=20).stdout
    try:
        e2e.wait_until(viewable, 10, "the question's window viewable", poll=0.01)
    except e2e.WaitError:
        return operator, e2e.wait_until(lambda: question_window(s.display), 120, "the question", poll=0.05)
    return operator, (LAYOUT["id"], None) + LAYOUT["box"]


def answers(operator):
    return operator.process.count(operator.connected), operator.process.count(operator.refused)


def nothing_answered(s, checks, what, operator, program=None, mark=None, typed=None):
    """The row answered nothing and the question is still open; the keys
    reached `program` when given."""
    time.sleep(cs.SETTLE_SECONDS)
    permitted, refused = answers(operator)
    box = question_window(s.display)
    checks.check(permitted == 0 and refused == 0 and box is not None,
                 "%s: nothing is answered and the question stays open (permitted %d, refused %d)" %
                 (what, permitted, refused))
    if program is not None:
        received = program.keys_since(mark)
        checks.check(received == typed, "%s: %s received the keys (typed %s, received %s)" %
                     (what, program.name, typed, received))
    if box is not None:
        focused = cw.focused_window(s.display)
        checks.check(focused != box[0], "%s: the question has no keyboard focus (focus on %s)" % (what, focused))


def permit_at(s, box):
    """The permit button's centre on the screen, once the question can be seen."""
    _, x, y, w, h = box[1:]
    permit, _ = s.wait_screen(lambda im: e2e.consent_buttons(im, (x, y, x + w, y + h)), 60, "the question's buttons")
    return permit


def learn_layout(s, box):
    """Notes where the question `box`, in sight, stands and where its permit
    button stands in it (once)."""
    if "permit" not in LAYOUT:
        permit = permit_at(s, box)
        LAYOUT["box"] = tuple(box[2:])
        LAYOUT["id"] = box[0]
        LAYOUT["permit"] = (permit[0] - box[2], permit[1] - box[3])


def permit_of(box):
    """Where the permit button of the question `box` stands, known before it can be seen."""
    return (box[2] + LAYOUT["permit"][0], box[3] + LAYOUT["permit"][1])


def focus_comes_to(s, wid, seconds=8.0):
    """Whether the keyboard focus comes to `wid` within `seconds` (a window
    manager's fallback or switcher moves it at once; the bound only ends a
    look that would otherwise wait for a focus that went elsewhere)."""
    deadline = time.monotonic() + seconds
    while cw.focused_window(s.display) != wid:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def click(s, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=s.x_env(), timeout=20)
    cw.acted()


def double_click(s, x, y):
    """A person's double click: two presses 120 ms apart."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "120", "1"],
                   env=s.x_env(), timeout=20)
    cw.acted()


def wait_seconds_after(since, seconds):
    time.sleep(max(0.0, since + seconds - time.monotonic()))


# ------------------------------------------------- what the client made of a press
def log_mark(s):
    """The number of lines in the client's log so far."""
    return len(s.client_log().splitlines())


def logged_since(s, mark, regex):
    """The client's log lines after `mark` that match `regex`, without their
    time and place."""
    return [line.split("> ", 1)[-1] for line in s.client_log().splitlines()[mark:] if regex.search(line)]


def line_index(lines, mark, regex):
    """The index of the first of `lines` after `mark` that matches `regex`, or None."""
    return next((i for i in range(mark, len(lines)) if regex.search(lines[i])), None)


def sent_late(s, operator, sent, limit=1.0, since=None):
    """How long after the question's second began the moment `sent`
    (time.time()) lies, when that is `limit` seconds or more, else None (also
    when the log does not tell). The second begins when the client logged
    that it shows `operator`'s question (the log's clock is the machine's)
    or, given `since` (time.time()), no later than then: the moment the test
    saw another program's act on the question done. Given the moment a
    press's command returned (the latest it can have gone out), a gap says
    that the test cannot show its press came within the second; given the
    moment before the command (the earliest), that the press came after it."""
    if since is not None:
        gap = sent - since
        return gap if gap >= limit else None
    shown = shown_at(s, operator)
    if shown is None:
        return None
    gap = (day_seconds(sent) - shown) % 86400
    return gap if gap >= limit else None


def shown_at(s, operator):
    """When the client logged that it shows `operator`'s question, in seconds
    of the day on the log's clock (the machine's); None when the log does
    not tell."""
    lines = s.client_log().splitlines()
    i = line_index(lines, getattr(operator, "asked_at", 0), SHOWN)
    if i is None:
        return None
    try:
        hours, minutes, seconds = lines[i].split("\t", 1)[0].split(":")
        return int(hours) * 3600 + int(minutes) * 60 + float(seconds)
    except ValueError:
        return None


def came_at(s, operator):
    """The moment (time.monotonic()) `operator`'s question came: when the
    client logged that it shows it, where its log tells, else now (the test
    has just seen it mapped). On a loaded machine the test sees the question
    late; a row that times an act from its coming times it from the client's
    own word, so that the act can still fall within the question's second."""
    now, wall = time.monotonic(), time.time()
    shown = shown_at(s, operator)
    if shown is None:
        return now
    gap = (day_seconds(wall) - shown) % 86400
    return now - gap if gap < 60 else now


class Redo(str):
    """Why a row's own act provably did not happen as the row needs, read
    from the client's log, another program's output or the test's own times
    of its acts: the row is made again (made_row)."""


def press_heard(s, operator, press, elsewhere=lambda: False):
    """Sends `press` (a function) and learns from the client's log how the
    client met it: ("refused", its line) when its guard refused it, ("taken",
    its line) when it took it or the operator was answered, ("elsewhere", "")
    when `elsewhere()` says another program's window got it, ("early", its
    line) when the client's word on it came before the client showed the
    question (its log's order), ("unheard", "") when nothing tells."""
    mark = log_mark(s)
    press()

    def heard():
        if logged_since(s, mark, REFUSED):
            return "refused"
        if logged_since(s, mark, TAKEN) or sum(answers(operator)):
            return "taken"
        return "elsewhere" if elsewhere() else None
    try:
        what = e2e.wait_until(heard, 60, "the client's word on the press", poll=0.1)
    except e2e.WaitError:
        return "unheard", ""
    regex = REFUSED if what == "refused" else TAKEN
    said = logged_since(s, mark, regex)
    lines = s.client_log().splitlines()
    word = line_index(lines, mark, regex)
    shown = line_index(lines, getattr(operator, "asked_at", 0), SHOWN)
    if word is not None and (shown is None or shown > word):
        return "early", said[0]
    return what, said[0] if said else ""


def settle(s, operator):
    """Returns once what a press did is known: the operator answered, or
    the question still open a while later."""
    quiet_from = time.monotonic() + cs.SETTLE_SECONDS
    e2e.wait_until(lambda: sum(answers(operator)) or (time.monotonic() > quiet_from and question_window(s.display)),
                   120, "the operator answered or the question open")


def made_row(s, checks, what, needs, attempt, code):
    """Makes a row: `attempt(code)` asks for `code`, acts and returns
    (operator, None) when the client met every act as the row needs,
    (operator, a Redo) when the row's own act provably did not happen as it
    needs (the press reached the client before the question came, another
    program's window got it, the test sent it too late), else (operator,
    what the client did instead). The last fails the row at once, named by
    `what` and what the client `needs` to do: a click taken or an answer
    where the client must refuse, a click refused where it must take one.
    Only a Redo makes the row again, with a fresh request, at most ATTEMPTS
    times. Returns (operator, whether the client met the acts so, the code
    last asked for)."""
    for n in range(ATTEMPTS):
        operator, miss = attempt(code)
        if miss is None:
            return operator, True, code
        settle(s, operator)
        if not isinstance(miss, Redo):
            checks.check(False, "%s: the client %s (attempt %d: %s; permitted %d, refused %d)" %
                         ((what, needs, n + 1, miss) + answers(operator)))
            return operator, False, code
        print("%s: %s: made again" % (what, miss), flush=True)
        if n + 1 < ATTEMPTS:
            code = answer_and_wait(s, operator)
    checks.check(False, "%s: the row's own act did not happen as it needs in %d attempts (the last: %s)" %
                 (what, ATTEMPTS, miss))
    return operator, False, code


def met(wanted, heard):
    """None when press_heard's answer `heard` is `wanted`; a Redo when the
    press provably did not reach the question as the row needs (another
    program's window got it, or it reached the client before the question
    came); else what the client did instead."""
    if heard[0] == wanted:
        return None
    if heard[0] == "elsewhere":
        return Redo("another program's window got the press")
    if heard[0] == "early":
        return Redo("the press reached the client before the question came (%s)" % heard[1])
    return "the press was %s (%s)" % (heard[0], heard[1] or "the client said nothing of it")


# ------------------------------------------------------------------ the rows
def row_fallback(s, checks, a, b, code):
    """A closes while the question is open; then Up, Up, Return."""
    b.focus()
    a.focus()
    operator, box = ask(s, code, "operator_fallback")
    learn_layout(s, box)
    # The pointer rests on the question: bare, the keys then go to it.
    subprocess.run(["xdotool", "mousemove", str(box[2] + box[4] // 2), str(box[3] + cs.TEXT_DY)], env=s.x_env(),
                   timeout=20)
    a.close()
    if MANAGED:
        checks.check(focus_comes_to(s, b.id), "A closed: the manager's fallback focuses B (focus on %s, B %s)" %
                     (cw.focused_window(s.display), b.id))
    time.sleep(KEY_PAUSE)
    mark = b.mark()
    typed = ks.type_steps(s.display, UP_UP_RETURN)
    nothing_answered(s, checks, "A closed, Up, Up, Return", operator, b if MANAGED else None, mark, typed)
    return answer_and_wait(s, operator)


def row_switcher(s, checks, a, b, code):
    """A quick Alt+Tab from A to go back to B; then Up, Up, Return."""
    b.focus()
    a.focus()
    operator, _ = ask(s, code, "operator_switcher")
    subprocess.run(["xdotool", "key", "alt+Tab"], env=s.x_env(), timeout=20)
    checks.check(focus_comes_to(s, b.id), "Alt+Tab from A lands on B (focus on %s, B %s)" %
                 (cw.focused_window(s.display), b.id))
    time.sleep(KEY_PAUSE)
    mark = b.mark()
    typed = ks.type_steps(s.display, UP_UP_RETURN)
    nothing_answered(s, checks, "Alt+Tab, Up, Up, Return", operator, b, mark, typed)
    return answer_and_wait(s, operator)


def row_refused_click(s, checks, a, code):
    """The question comes up where the person clicks in A 0.2 s later."""
    def attempt(code):
        a.focus()
        operator, box = ask_shown(s, code, "operator_refused_click")
        wait_seconds_after(came_at(s, operator), 0.2)
        mark = a.mark()
        sent = {}

        def press():
            click(s, box[2] + box[4] // 2, box[3] + cs.TEXT_DY)
            sent["by"] = time.time()
        heard = press_heard(s, operator, press, lambda: a.process.count("^BUTTON ", mark))
        late = sent_late(s, operator, sent["by"])
        if late is not None:
            return operator, Redo("the click went out %.2f s after the client showed the question (its log)" % late)
        return operator, met("refused", heard)

    what = "a click 0.2 s after the question came"
    operator, refused, code = made_row(s, checks, what, "refuses it", attempt, code)
    if not refused:
        return answer_and_wait(s, operator)
    s.screenshot("unfocused")
    time.sleep(KEY_PAUSE)
    mark = a.mark()
    typed = ks.type_steps(s.display, UP_UP_RETURN)
    nothing_answered(s, checks, "%s, refused, then Up, Up, Return" % what, operator, a, mark, typed)
    checks.check(cw.focused_window(s.display) == a.id, "after the refused click the focus is A's (on %s)" %
                 cw.focused_window(s.display))
    box = question_window(s.display)
    if box is not None:
        above, order = cw.stands_above(s.display, box[0], a.id)
        checks.check(above, "the question stands above A (%s)" % order)
    return answer_and_wait(s, operator)


def row_dialog_click(s, checks, a, code):
    """A click on the connection dialog, an operator asking 1.3 s later."""
    dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 60, "the connection dialog")
    cw.bring_forward(s.display, dialog[0])
    cw.wait_quiet()
    # Its ground beside the code, clear of its buttons.
    _, x, y, w, h = dialog
    click(s, x + 12, y + 60)
    time.sleep(1.3)
    operator, box = ask(s, code, "operator_after_dialog_click", quiet=False)
    time.sleep(KEY_PAUSE)
    typed = ks.type_steps(s.display, ["Up", KEY_PAUSE, "Up", KEY_PAUSE, "Up", KEY_PAUSE, "Return"])
    nothing_answered(s, checks, "a click on the dialog 1.3 s before, %s" % ", ".join(typed), operator)
    code = answer_and_wait(s, operator)
    a.focus()
    return code


def box_pixels(image, box, colour, top=0, bottom=None):
    """How many pixels of the question `box` between rows `top` and `bottom`
    (from its top; its bottom when None) are exactly `colour`."""
    _, _, x, y, w, h = box
    crop = image.crop((x, y + top, x + w, y + (h if bottom is None else bottom)))
    return sum(1 for p in crop.getdata() if p == colour)


# Where A's popup stands over a question at (x, y, width, height), by what
# it covers: its answers (its title and text in sight), or all of it.
POPUP_PARTS = {
    "the question's answers": lambda x, y, w, h: (x - 20, y + LAYOUT["permit"][1] - 24, w + 40,
                                                  h - LAYOUT["permit"][1] + 36),
    "the whole question": lambda x, y, w, h: (x - 20, y - 20, w + 40, h + 40),
}


def row_popup(s, checks, a, code, part, shot):
    """A's popup over the question (`part` of POPUP_PARTS) as it comes; 2.5 s
    later a double click where "Разрешить" stands under it: the first press
    closes the popup, the second lands on the question."""
    what = "a double click on A's popup over %s 2.5 s after the question came" % part

    def attempt(code):
        a.focus()
        a.popup(POPUP_PARTS[part](*LAYOUT["box"]))
        operator, box = ask(s, code, "operator_popup_%s" % shot)
        came = time.monotonic()
        if tuple(box[2:]) != LAYOUT["box"]:
            print("the question came at %s, not at %s: the popup follows" % (box[2:], LAYOUT["box"]), flush=True)
            a.popup(POPUP_PARTS[part](*box[2:]))
        # Once the question is drawn: its title in sight, or the popup all over it.
        whole = part == "the whole question"
        drawn = (lambda im: box_pixels(im, box, POPUP_GROUND) == box[4] * box[5]) if whole else \
            (lambda im: box_pixels(im, box, TITLE_BAND, 0, 30) > box[4] * 5)
        image = s.wait_screen(lambda im: drawn(im) and im, 60, "the question under A's popup", name=shot)
        checks.check(e2e.consent_buttons(image, (box[2], box[3], box[2] + box[4], box[3] + box[5])) is None and
                     drawn(image), "A's popup stands over %s%s (%s_%s.png)" %
                     (part, "" if whole else ", its title in sight", s.name, shot))
        wait_seconds_after(came, 2.5)
        mark = a.mark()
        heard = press_heard(s, operator, lambda: double_click(s, *permit_of(box)),
                            lambda: a.process.count("^POPUP pressed ", mark) > 1)
        session_checks.check_step(checks, "%s: the first press closes the popup" % what,
                                  lambda: a.process.wait_line("^POPUP closed$", 20, mark))
        return operator, met("refused", heard)

    operator, refused, code = made_row(s, checks, what, "refuses the second press", attempt, code)
    if refused:
        nothing_answered(s, checks, what, operator)
    return answer_and_wait(s, operator)


def row_moved(s, checks, b, code):
    """Another program moves the question to the screen's bottom edge, a
    strip of it left on the screen, and back where it stood; a click 0.3 s
    after it is back, where "Разрешить" stands: refused. The click is timed
    from the move back's request and goes out once the question was seen
    back; the row is made again when the click went out a second or more
    after the test saw the question back (a loaded machine's late click)."""
    what = "a click 0.3 s after another program moved the question to the screen's edge and back"

    def move(wid, x, y):
        subprocess.run(["xdotool", "windowmove", wid, str(x), str(y)], env=s.x_env(), timeout=20)

    def attempt(code):
        b.focus()
        operator, box = ask(s, code, "operator_moved")
        wid, x, y = box[0], box[2], box[3]
        wait_seconds_after(time.monotonic(), 1.5)
        move(wid, x, e2e.SCREEN[1] - 40)
        e2e.wait_until(lambda: (cw.geometry(s.display, wid) or (0, y))[1] > y + 100, 20, "the question at the edge")
        asked = time.monotonic()
        move(wid, x, y)
        e2e.wait_until(lambda: (cw.geometry(s.display, wid) or (0, 0))[:2] == (x, y), 20, "the question back",
                       poll=0.01)
        back = time.time()
        wait_seconds_after(asked, 0.3)
        sent = {}

        def press():
            click(s, *permit_of(box))
            sent["by"] = time.time()
        heard = press_heard(s, operator, press)
        late = sent_late(s, operator, sent["by"], since=back)
        if late is not None:
            return operator, Redo("the click went out %.2f s after the test saw the question back" % late)
        return operator, met("refused", heard)

    operator, refused, code = made_row(s, checks, what, "refuses the press", attempt, code)
    if refused:
        nothing_answered(s, checks, what, operator)
    return answer_and_wait(s, operator)


def raise_by_another_program(s, wid):
    """Another program raises the question `wid` above its siblings, without
    a press on it: xdotool raises its top-level window (the manager's frame)
    in the X server, as a script does; metacity redirects a restack of its
    frames to itself and keeps its own order, so there a pager asks it."""
    if MODE == "metacity":
        cw.raise_as_pager(s.display, wid)
    else:
        subprocess.run(["xdotool", "windowraise", cw.toplevel(s.display, wid)], env=s.x_env(), timeout=20)


def over_answers(s, name):
    """R, a window of the person's kept above, placed over the question's
    answers (where the question comes up), its title left in sight."""
    x, y, w, h = LAYOUT["box"]
    top = y + LAYOUT["permit"][1] - 24
    person = Program(s, name, (x - 20, top, w + 40, y + h + 20 - top))
    person.above(True)
    return person


def wait_under(s, checks, person, box, shot=None):
    """Waits until `person` stands over the question's answers, its title in sight."""
    def covered(im):
        return (e2e.consent_buttons(im, (box[2], box[3], box[2] + box[4], box[3] + box[5])) is None and
                box_pixels(im, box, TITLE_BAND, 0, 30) > box[4] * 5 and im)
    s.wait_screen(covered, 60, "the question's answers under %s" % person.name, name=shot)
    checks.check(cw.stands_above(s.display, person.id, box[0])[0],
                 "%s stands over the question's answers, its title in sight%s" %
                 (person.name, " (%s_%s.png)" % (s.name, shot) if shot else ""))


def row_raised(s, checks, b, code):
    """R, a window of the person's kept above, stands over the question's
    answers (its title in sight) as it comes; 2.5 s later another program
    raises the question, and the person clicks 0.3 s later where "Разрешить"
    now stands: refused. R is brought over the answers again, another program
    raises the question 2.5 s later, and a click 1.2 s after that raise
    permits."""
    person = over_answers(s, "terminal_r")
    what = "a click 0.3 s after another program raised the question from under R"

    def under_person(box, shot=None):
        wait_under(s, checks, person, box, shot)

    def raise_and_click(operator, box, covered_at, delay, wanted, shot=None):
        """Raises the question 2.5 s after `covered_at`, clicks `delay`
        seconds later where "Разрешить" stands; how the client met the press."""
        wait_seconds_after(covered_at, 2.5)
        asked = time.monotonic()
        raise_by_another_program(s, box[0])
        e2e.wait_until(lambda: cw.stands_above(s.display, box[0], person.id)[0], 20, "the question raised over R")
        raised = time.monotonic()
        # A click meant for the question's second after the raise is timed
        # from the moment the raise was asked (a loaded machine's test sees
        # it done late), one meant for after that second from the moment the
        # test saw it done; neither goes before the raise is seen done.
        wait_seconds_after(asked if delay < 1.0 else raised, delay)
        mark = person.mark()
        sent = {}

        def press():
            click(s, *permit_of(box))
            sent["at"] = time.monotonic() - asked
        heard = press_heard(s, operator, press, lambda: person.process.count("^BUTTON ", mark))
        # What the screen shows once the client met the press (a refused
        # press leaves it as the raise made it): a look before the press
        # would take from the row's short time.
        image = s.grab() if shot else None
        if image is not None:
            # Which window the press reaches is the server's stacking, not
            # what the client has painted yet: a loaded machine may show the
            # raised question's answers a moment later.
            region = (box[2], box[3], box[2] + box[4], box[3] + box[5])
            if e2e.consent_buttons(image, region) is None:
                try:
                    image = s.wait_screen(lambda im: e2e.consent_buttons(im, region) is not None and im, 20,
                                          "the raised question's answers painted")
                except e2e.WaitError:
                    pass
            image.save(os.path.join(s.out_dir, "%s_%s.png" % (s.name, shot)))
            checks.check(e2e.consent_buttons(image, region) is not None,
                         "the question stands over R once raised, its answers in sight (%s_%s.png)" %
                         (s.name, shot))
        if delay < 1.0 and sent["at"] > 0.9:
            return Redo("the click went out %.2f s after the raise was asked" % sent["at"])
        return met(wanted, heard)

    def attempt(code):
        b.focus()
        operator, box = ask(s, code, "operator_raised")
        came = time.monotonic()
        under_person(box, "under_r")
        miss = raise_and_click(operator, box, came, 0.3, "refused", "raised")
        if miss:
            return operator, miss
        nothing_answered(s, checks, what, operator)
        # The person turns to R again: it comes over the question's answers.
        cw.bring_forward(s.display, person.id)
        under_person(box)
        miss = raise_and_click(operator, box, time.monotonic(), 1.2, "taken")
        return operator, miss and type(miss)("then a click 1.2 s after a raise: %s" % miss)

    operator, met_so, code = made_row(s, checks, what, "refuses it and takes a click 1.2 s after a raise", attempt,
                                      code)
    if met_so:
        session_checks.check_step(checks, "a click on 'Разрешить' 1.2 s after another program raised the question "
                                  "permits", lambda: operator.process.wait_line(operator.connected, 120))
    person.close()
    return answer_and_wait(s, operator)


def click_while_held(s, came, at, stop, send, held, times):
    """Holds the client up (SIGSTOP) `stop` seconds after `came`, clicks at
    `at` `send` seconds after `came` and lets the client go on (SIGCONT)
    `held` seconds after it stopped; notes in `times` when it stopped, when
    the click had gone out (time.time() and time.monotonic(), once its
    command returned), and when it went on."""
    pid = s.client.proc.pid
    wait_seconds_after(came, stop)
    os.kill(pid, signal.SIGSTOP)
    times["stopped"] = time.monotonic()
    try:
        wait_seconds_after(came, send)
        click(s, *at)
        times["sent"] = time.time()
        times["clicked"] = time.monotonic()
        wait_seconds_after(times["stopped"], held)
    finally:
        times["let go"] = time.monotonic()
        os.kill(pid, signal.SIGCONT)


def row_held_up(s, checks, b, code):
    """The client is held up (SIGSTOP) 0.3 s after the question came and let
    go on (SIGCONT) 1.4 s later; a click on "Разрешить" 0.6 s after the
    question came, sent while the client is held up: refused."""
    what = "a click 0.6 s after the question came, the client held up from 0.3 s to 1.7 s"

    def attempt(code):
        b.focus()
        operator, box = ask_shown(s, code, "operator_held_up")
        came = came_at(s, operator)
        at = permit_of(box)
        times = {}
        heard = press_heard(s, operator, lambda: click_while_held(s, came, at, 0.3, 0.6, 1.4, times))
        late = sent_late(s, operator, times["sent"])
        if late is not None:
            return operator, Redo("the click went out %.2f s after the client showed the question (its log)" % late)
        if times["clicked"] - came > 0.9 or times["clicked"] >= times["let go"]:
            return operator, Redo("the click went out %.2f s after the question came, the client held up from "
                                  "%.2f s to %.2f s" % (times["clicked"] - came, times["stopped"] - came,
                                                        times["let go"] - came))
        return operator, met("refused", heard)

    operator, refused, code = made_row(s, checks, what, "refuses it", attempt, code)
    if refused:
        nothing_answered(s, checks, what, operator)
    return answer_and_wait(s, operator)


def row_held_two_presses(s, checks, b, code):
    """R stands over the question's answers, its title in sight, for 2.5 s;
    the client is held up (SIGSTOP), the person clicks the question's title
    (the manager raises the question over R and so uncovers its answers),
    0.3 s later "Разрешить", and the client goes on (SIGCONT) 0.3 s after
    that: the client meets both presses at once, takes the one on the title
    and refuses the one on the answer, which came 0.3 s after the answers
    came into sight. Managed only: bare, nobody raises the question."""
    person = over_answers(s, "terminal_r2")
    what = "a click on the title, then 'Разрешить' 0.3 s later, the client held up meanwhile"

    def attempt(code):
        b.focus()
        operator, box = ask(s, code, "operator_held_two")
        wait_under(s, checks, person, box, "under_r2")
        covered = time.monotonic()
        title = (box[2] + box[4] // 4, box[3] + 12)
        answer = permit_of(box)
        wait_seconds_after(covered, 2.5)
        mark, person_mark = log_mark(s), person.mark()
        times = {}
        pid = s.client.proc.pid
        os.kill(pid, signal.SIGSTOP)
        try:
            click(s, *title)
            times["title"] = time.monotonic()
            wait_seconds_after(times["title"], 0.3)
            click(s, *answer)
            times["answer"] = time.monotonic()
            wait_seconds_after(times["answer"], 0.3)
        finally:
            times["let go"] = time.monotonic()
            os.kill(pid, signal.SIGCONT)

        def heard():
            if sum(answers(operator)):
                return True
            if person.process.count("^BUTTON ", person_mark):
                return True
            return len(logged_since(s, mark, VERDICT)) >= 2
        try:
            e2e.wait_until(heard, 60, "the client's word on both presses", poll=0.1)
        except e2e.WaitError:
            pass
        said = logged_since(s, mark, VERDICT)
        if person.process.count("^BUTTON ", person_mark):
            return operator, Redo("R got a press: the manager did not raise the question over it")
        if times["answer"] - times["title"] > 0.9 or times["answer"] >= times["let go"]:
            return operator, Redo("the clicks went out %.2f s apart, the client let go %.2f s after the first" %
                                  (times["answer"] - times["title"], times["let go"] - times["title"]))
        if sum(answers(operator)):
            return operator, "the operator was answered (the client said: %s)" % (" / ".join(said) or "nothing")
        if len(said) < 2 or not TAKEN.search(said[0]) or not REFUSED.search(said[1]):
            return operator, "the client said: %s" % (" / ".join(said) or "nothing")
        return operator, None

    operator, met_so, code = made_row(s, checks, what, "takes the title's press and refuses the answer's",
                                      attempt, code)
    if met_so:
        # The title's press was taken: the question may hold the keyboard now.
        time.sleep(cs.SETTLE_SECONDS)
        permitted, refused = answers(operator)
        checks.check(permitted == 0 and refused == 0 and question_window(s.display) is not None,
                     "%s: nothing is answered and the question stays open (permitted %d, refused %d)" %
                     (what, permitted, refused))
    person.close()
    return answer_and_wait(s, operator)


def row_held_up_permits(s, checks, b, code):
    """The client is held up from 1.0 s to 2.0 s after the question came; a
    click on "Разрешить" 1.6 s after the question came, sent meanwhile,
    permits: the client judges it by when the button went down."""
    what = "a click 1.6 s after the question came, the client held up from 1.0 s to 2.0 s"

    def attempt(code):
        b.focus()
        operator, box = ask(s, code, "operator_held_permits")
        came = time.monotonic()
        at = permit_of(box)
        times = {}
        heard = press_heard(s, operator, lambda: click_while_held(s, came, at, 1.0, 1.6, 1.0, times))
        if times["clicked"] >= times["let go"]:
            return operator, Redo("the click went out %.2f s after the client went on" %
                                  (times["clicked"] - times["let go"]))
        return operator, met("taken", heard)

    operator, met_so, code = made_row(s, checks, what, "takes it", attempt, code)
    if met_so:
        session_checks.check_step(checks, "%s permits" % what,
                                  lambda: operator.process.wait_line(operator.connected, 120))
    return answer_and_wait(s, operator)


def row_permit_click(s, checks, b, code, covered):
    """One click on "Разрешить" 1.5 s after the question came permits;
    `covered`: while a window kept above covers the question's title."""
    keeper = None
    if covered:
        x, y, w, _ = LAYOUT["box"]
        height = 80
        keeper = Program(s, "keeper_c", (x - 30, y + TITLE_COVER - height - LAYOUT["frame"], w + 60, height))
        keeper.above(True)
    what = "a click on 'Разрешить' 1.5 s after the question came%s" % (
        " under a window kept above over its title" if covered else "")

    def attempt(code):
        b.focus()
        operator, box = ask(s, code, "operator_permit%s" % ("_covered" if covered else ""))
        came = time.monotonic()
        if keeper is not None:
            title_covered(s, checks, keeper, box)
        wait_seconds_after(came, 1.5)
        heard = press_heard(s, operator, lambda: click(s, *permit_of(box)))
        if keeper is not None and heard[0] != "taken":
            above, order = cw.stands_above(s.display, keeper.id, box[0])
            print("after the click the window kept above stands %s the question (%s)" %
                  ("over" if above else "under", order), flush=True)
        return operator, met("taken", heard)

    operator, taken, code = made_row(s, checks, what, "takes it", attempt, code)
    if taken:
        session_checks.check_step(checks, "%s permits" % what,
                                  lambda: operator.process.wait_line(operator.connected, 120))
    if keeper is not None:
        keeper.close()
    return answer_and_wait(s, operator)


def title_covered(s, checks, keeper, box):
    """Checks that the window `keeper` kept above covers the title of the
    question `box`, its answers in sight (<name>_covered.png)."""
    try:
        e2e.wait_until(lambda: cw.stands_above(s.display, keeper.id, box[0])[0], 20, "the window kept above on top")
    except e2e.WaitError:
        pass
    above, order = cw.stands_above(s.display, keeper.id, box[0])
    checks.check(above, "the window kept above stands over the question (%s)" % order)
    # A loaded machine may paint the question a moment after the server
    # stacked it.
    def covered(image):
        return (e2e.consent_buttons(image, (box[2], box[3], box[2] + box[4], box[3] + box[5])) is not None and
                box_pixels(image, box, TITLE_BAND, 0, TITLE_COVER) < box[4])
    try:
        shown = s.wait_screen(covered, 20, "the question's answers painted under the window kept above",
                              name="covered")
    except e2e.WaitError:
        shown = False
    checks.check(shown, "the question's title stands under the window kept above, its answers in sight "
                 "(%s_covered.png)" % s.name)


def row_full_screen(s, checks, b, code, before):
    """B in full screen over the question, `before` it comes (bare: B keeps
    itself above it) or once it shows; B leaves full screen 3 s later and the
    person clicks 0.3 s later where the permit button stands, then a second
    later."""
    shot = "hidden" if before else "hidden_after"
    what = "a click 0.3 s after B left full screen (full screen %s the question came)" % (
        "before" if before else "after")

    def attempt(code):
        b.focus()
        if before:
            b.full_screen(True)
            if not MANAGED:
                b.above(True)
        operator, box = ask(s, code, "operator_full_screen")
        if not before:
            b.full_screen(True)
        time.sleep(0.5)
        image = s.screenshot(shot)
        checks.check(e2e.consent_buttons(image) is None,
                     "the question stands under B in full screen (%s_%s.png)" % (s.name, shot))
        time.sleep(3.0 - 0.5)
        b.full_screen(False)
        if before and not MANAGED:
            b.above(False)
        time.sleep(0.3)
        mark = b.mark()
        miss = met("refused", press_heard(s, operator, lambda: click(s, *permit_of(box)),
                                          lambda: b.process.count("^BUTTON ", mark)))
        if miss:
            return operator, miss
        nothing_answered(s, checks, what, operator)
        time.sleep(1.2)
        miss = met("taken", press_heard(s, operator, lambda: click(s, *permit_of(box))))
        return operator, miss and type(miss)("then a click a second later: %s" % miss)

    operator, met_so, code = made_row(s, checks, what, "refuses it and takes a click a second later", attempt, code)
    if met_so:
        session_checks.check_step(checks, "a click on 'Разрешить' a second after the question can be seen permits",
                                  lambda: operator.process.wait_line(operator.connected, 120))
    return answer_and_wait(s, operator)


def keyboard_after_click(s, checks, a, code):
    """A click on the question, Tab, a pause, Shift+Tab, a pause, Return; then
    the disconnect question opened by a click, answered by the keyboard."""
    asked = {}

    def attempt(code):
        a.focus()
        operator, box = ask(s, code, "operator_keyboard")
        asked["box"] = box
        s.wait_screen(e2e.consent_buttons, 120, "the question's buttons")
        time.sleep(cw.READ_SECONDS)
        return operator, met("taken", press_heard(s, operator, lambda: click(s, box[2] + box[4] // 2,
                                                                             box[3] + cs.TEXT_DY)))

    what = "a click on the question's text once it was read"
    operator, taken, code = made_row(s, checks, what, "takes it", attempt, code)
    if not taken:
        return answer_and_wait(s, operator)
    box = asked["box"]
    e2e.wait_until(lambda: cw.focused_window(s.display) == box[0], 20, "the focus on the clicked question")
    time.sleep(cw.READ_SECONDS)
    ks.press(s.display, "Tab")
    time.sleep(0.5)
    s.screenshot("ring")
    time.sleep(cw.READ_SECONDS)
    subprocess.run(["xdotool", "keydown", "Shift_L", "sleep", "0.15", "key", "Tab", "sleep", "0.1", "keyup",
                    "Shift_L"], env=s.x_env(), timeout=20)
    time.sleep(cw.READ_SECONDS)
    ks.press(s.display, "Return")
    cw.acted()
    session_checks.check_step(checks, "a click on the question, Tab, a pause, Shift+Tab, a pause, Return permit",
                              lambda: operator.process.wait_line(operator.connected, 120))
    if not operator.process.count(operator.connected):
        return answer_and_wait(s, operator)

    # The disconnect question, asked by a click on the dialog's "Отключиться".
    dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 60, "the connection dialog")
    cw.bring_forward(s.display, dialog[0])
    _, x, y, w, h = dialog
    def find_button():
        return s.wait_screen(lambda im: disconnect_button(im, (x, y, x + w, y + h)), 60, "'Отключиться'")
    button = find_button()
    time.sleep(cw.READ_SECONDS)
    mark = log_mark(s)
    click(s, *button)
    try:
        # One click: the question comes, or the check fails with what the
        # screen and the client's log showed.
        try:
            question = e2e.wait_until(lambda: question_window(s.display), 60, "the disconnect question", poll=0.05)
        except e2e.WaitError:
            s.screenshot("no_disconnect_question")
            print("no disconnect question after one click on 'Отключиться' at %s; the screen shows it at %s "
                  "(%s_no_disconnect_question.png); the client said of the press: %s" %
                  (button, find_disconnect(s, dialog[0]), s.name,
                   " / ".join(logged_since(s, mark, VERDICT)) or "nothing"), flush=True)
            raise
        e2e.wait_until(lambda: cw.focused_window(s.display) == question[0], 20, "the focus on the disconnect question")
        checks.check(True, "the disconnect question opened by a click takes the keyboard")
        time.sleep(cw.READ_SECONDS)
        ks.press(s.display, "Tab")
        time.sleep(cw.READ_SECONDS)
        ks.press(s.display, "Return")
        cw.acted()
        e2e.wait_until(lambda: question_window(s.display) is None, 20, "the disconnect question answered")
        time.sleep(cs.SETTLE_SECONDS)
        checks.check(operator.process.count(operator.refused) == 0 and operator.process.proc.poll() is None,
                     "the disconnect question answered 'Нет' by the keyboard: the session goes on")
    except e2e.WaitError as e:
        checks.check(False, "the disconnect question: %s (focus on %s)" % (e, cw.focused_window(s.display)))
    operator.quit()
    return s.wait_code(120, operator.known)


def find_disconnect(s, wid):
    """Where the dialog `wid` shows "Отключиться" on a fresh screenshot, or None."""
    where = cw.geometry(s.display, wid)
    if where is None:
        return None
    x, y, w, h = where
    return disconnect_button(s.grab(), (x, y, x + w, y + h))


def main():
    checks = e2e.Checks()
    name = "consent_focus_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        _, x, y, w, h = dialog
        a_rect = (max(0, x - 60), max(0, y - 60), w + 120, h + 120)
        b = Program(s, "editor_b", B_RECT)
        LAYOUT["frame"] = cw.geometry(s.display, b.id)[1] - B_RECT[1]
        a = Program(s, "terminal_a", a_rect)

        code = row_fallback(s, checks, a, b, code)
        a = Program(s, "terminal_a", a_rect)
        if MANAGED:
            code = row_switcher(s, checks, a, b, code)
        code = row_refused_click(s, checks, a, code)
        code = row_dialog_click(s, checks, a, code)
        for part, shot in (("the question's answers", "popup"), ("the whole question", "popup_whole")):
            code = row_popup(s, checks, a, code, part, shot)
        code = row_moved(s, checks, b, code)
        code = row_raised(s, checks, b, code)
        code = row_held_up(s, checks, b, code)
        if MANAGED:
            code = row_held_two_presses(s, checks, b, code)
        code = row_held_up_permits(s, checks, b, code)
        for covered in (False, True):
            code = row_permit_click(s, checks, b, code, covered)
        for before in (True, False) if not MANAGED else (True,):
            code = row_full_screen(s, checks, b, code, before)
        keyboard_after_click(s, checks, a, code)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
