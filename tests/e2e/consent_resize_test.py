#!/usr/bin/env python3
"""Clicks on the client's windows after another program resized them, without
a window manager ("bare": nothing keeps a window's size but the client
itself). The client either lays a window out at the size the X server gives
it or asks for its own size again; either way what it draws is what it
judges, and a resize starts a guarded window's second again, as a move does.
So each row waits until the window's size has stood still for a second, finds
the button where a fresh screenshot shows it (twice alike, the window's
geometry unchanged between), and clicks it as a person who read it would.

- The consent question narrowed by another program (xdotool windowsize on
  its X window) to half its width: 2.5 s after the resize a click on
  "Запретить" where it shows refuses the operator.
- The question widened to 1.5 times its width: "Запретить" where it shows,
  2.5 s after, refuses; "Разрешить" where it shows permits.
- The question widened: a click on its text 0.3 s after the resize is not
  taken (the client's log: "A click was not taken") and answers nothing; a
  click on "Разрешить" where it shows, 1.5 s after the resize and 1.2 s
  after the refused click at least, permits. The row is made again (at most
  three times, with a fresh request) only when the test's own times prove
  that its first click went out 0.9 s or more after the resize began.
- The connection dialog widened to 1.5 times its width: 2.5 s after,
  "Обновить" where it shows makes the client register anew with a new code.

A row learns from the client's log whether its guard took the click and from
the operator whether it was permitted or refused (consent_moves_test.py's
steps, which this test shares). The time of a resize is when the test sees
the window's size change last (the moment it asked for it when it never sees
it change: the client took its own size back at once).

Screenshots (in the output folder): <name>_<row>_shows.png, the window as
it shows when its button was found; a failing row saves
<name>_<row>_failed.png.

usage: consent_resize_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder> bare
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import client_windows as cw  # noqa: E402
import consent_steps as cs  # noqa: E402
from press_steps import centre, outlined  # noqa: E402
from client_log import region, wait_seconds_after  # noqa: E402

e2e.reexec_in_loopback_namespace()
# The moves test's steps read the same arguments.
import consent_moves_test as moves  # noqa: E402
from consent_moves_test import Redo, click, made_row  # noqa: E402

CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]
# How long a window's size stands still before the test takes it as settled.
STILL_SECONDS = 1.0
# A click meant for 0.3 s after a resize proves the guard's restart only when
# it went out this soon after the resize began.
EARLY_WITHIN = 0.9


# ------------------------------------------------------------ resizes
def resize(s, wid, factor):
    """Another program resizes the client's window `wid` to `factor` times
    its width (bare: the window is its own top-level window). Returns
    (where it stood, when the program began)."""
    before = cw.geometry(s.display, wid)
    began = time.monotonic()
    moves.xdotool(s, "windowsize", wid, int(before[2] * factor), before[3])
    return before, began


class Resized:
    """What the test saw of window `wid` since a resize that began at
    `began`, the window standing at `before`: each geometry in order, and
    when it saw the last change (`began` while it saw none)."""

    def __init__(self, s, wid, before, began):
        self.s, self.wid = s, wid
        self.seen = [before]
        self.changed = began

    def look(self):
        """The window's geometry now, noting a change."""
        where = cw.geometry(self.s.display, self.wid)
        if where is None:
            raise e2e.WaitError("the window %s went after it was resized" % self.wid)
        if where != self.seen[-1]:
            self.seen.append(where)
            self.changed = time.monotonic()
        return where

    def still(self):
        """Waits until the window's geometry has stood still for STILL_SECONDS; returns it."""
        def stands():
            where = self.look()
            return time.monotonic() - self.changed >= STILL_SECONDS and where

        return e2e.wait_until(stands, 60, "window %s's size standing still" % self.wid, poll=0.05)

    def shows(self, find, what, shot):
        """What `find(image, region)` finds within the window as it stands,
        alike on two screenshots in a row, its geometry unchanged since it
        stood still for STILL_SECONDS (a change starts the wait again), and
        2 s after the last change at least."""
        state = {"where": self.still(), "last": None}

        def found(image):
            where = self.look()
            if where != state["where"] or time.monotonic() - self.changed < STILL_SECONDS:
                state["where"], state["last"] = where, None
                return None
            if time.monotonic() - self.changed < 2.0:
                return None
            value = find(image, region(where))
            alike = value is not None and value == state["last"] and self.look() == where
            state["last"] = value
            return alike and value

        return self.s.wait_screen(found, 60, what, name=shot)

    def __str__(self):
        return "it stood at %s; seen since: %s" % (self.seen[0], self.seen[1:] or "no change")


class SizeBack:
    """Gives the question `wid` its size `before` back when it still stands
    once the block ends, and lets the client settle 2.5 s: a question a row
    leaves open is then refused where the usual picture shows "Запретить"
    (a client that draws it stretched still finds it there)."""

    def __init__(self, s, wid, before):
        self.s, self.wid, self.before = s, wid, before

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        where = cw.geometry(self.s.display, self.wid)
        if where is not None and cs.question_window(self.s.display) is not None and where[2:] != self.before[2:]:
            moves.xdotool(self.s, "windowsize", self.wid, self.before[2], self.before[3])
            time.sleep(2.5)
        return False


# ------------------------------------------------------------ finding buttons
def refuse_button(image, area):
    """The centre of "Запретить" (the one button outlined in the accent
    colour) within `area`, or None; "Разрешить" need not show beside it."""
    accent = outlined(image, e2e.ACCENT_OUTLINE, area)
    return centre(accent[0]) if len(accent) == 1 else None


def permit_button(image, area):
    """The centre of "Разрешить" within `area`: the nearest button in the
    plain outline colour left of "Запретить" on its row, or None."""
    accent = outlined(image, e2e.ACCENT_OUTLINE, area)
    if len(accent) != 1:
        return None
    refuse = accent[0]
    plain = [b for b in outlined(image, e2e.PLAIN_OUTLINE, area)
             if b[2] < refuse[0] and abs((b[1] + b[3]) - (refuse[1] + refuse[3])) <= 4]
    return centre(max(plain, key=lambda b: b[2])) if plain else None


def update_button(image, area):
    """The centre of "Обновить" within `area`: the right one of the two
    buttons in the plain outline colour that stand on one row, or None."""
    boxes = outlined(image, e2e.PLAIN_OUTLINE, area)
    pairs = [(a, b) for a in boxes for b in boxes if a[2] < b[0] and abs((a[1] + a[3]) - (b[1] + b[3])) <= 4]
    return centre(pairs[0][1]) if len(pairs) == 1 else None


# ------------------------------------------------------------ the rows
# The question resized by another program, then, 2.5 s after, a click where
# the button shows: the row's name, the factor of the width, the button and
# its finder, what the operator hears.
QUESTION_ROWS = [
    ("narrowed", 0.5, "Запретить", refuse_button, "refused"),
    ("widened_refuse", 1.5, "Запретить", refuse_button, "refused"),
    ("widened_permit", 1.5, "Разрешить", permit_button, "permitted"),
]


def row_question_resized(s, checks, code, name, factor, label, find, wanted):
    what = "a click on '%s' where it shows 2.5 s after another program resized the question to %.1f times " \
           "its width" % (label, factor)

    def attempt(code):
        operator, box, came = moves.ask(s, code, "operator_%s" % name)
        wid = box[0]
        moves.read_question(s, box, came)
        wait_seconds_after(came, 1.0)
        with SizeBack(s, wid, box[2:]):
            resized = Resized(s, wid, *resize(s, wid, factor))
            button = resized.shows(find, "'%s' in the resized question" % label, "%s_shows" % name)
            print("%s: the question: %s" % (name, resized), flush=True)
            wait_seconds_after(resized.changed, 2.5)
            mark = moves.log_mark(s)
            click(s, *button)
            word, result = moves.outcome(s, operator, wid, mark)
        return operator, moves.met(word, result, "taken", wanted)

    return made_row(s, checks, what, name, "takes it and the operator is %s" % wanted, attempt, code)[2]


def row_resize_restarts(s, checks, code):
    """Another program widens the question 2.5 s after it came; a click on
    its text 0.3 s after the resize is not taken and answers nothing; a
    click on "Разрешить" where it then shows permits."""
    what = "a click on the question's text 0.3 s after another program widened it, then 'Разрешить' where it shows"

    def attempt(code):
        operator, box, came = moves.ask(s, code, "operator_resize_restarts")
        wid, _, x, y, w, _ = box
        moves.read_question(s, box, came)
        wait_seconds_after(came, 2.5)
        with SizeBack(s, wid, box[2:]):
            before, began = resize(s, wid, 1.5)
            resized = Resized(s, wid, before, began)
            wait_seconds_after(began, 0.3)
            mark = moves.log_mark(s)
            # Within the question whether it keeps the new size or takes its own back.
            first = click(s, x + w // 2, y + cs.TEXT_DY)
            if first - began > EARLY_WITHIN:
                return operator, Redo("the click went out %.2f s after the resize began" % (first - began))
            word = moves.client_word(s, operator, wid, mark)
            if word is None or not moves.REFUSED.search(word) or sum(moves.answers(operator)):
                return operator, "a click %.2f s after the resize began: %s" % (first - began, moves.met(
                    word, "open" if not sum(moves.answers(operator)) else "answered", "refused", "open"))
            checks.check(True, "a click %.2f s after the resize began is not taken (%s)" % (first - began, word))
            heard = time.monotonic()
            permit = resized.shows(permit_button, "'Разрешить' in the widened question",
                                   "resize_restarts_shows")
            print("resize_restarts: the question: %s" % resized, flush=True)
            wait_seconds_after(max(resized.changed + 1.5, first + 1.2, heard + 1.2), 0.0)
            mark = moves.log_mark(s)
            second = click(s, *permit)
            word, result = moves.outcome(s, operator, wid, mark)
            miss = moves.met(word, result, "taken", "permitted")
            return operator, miss and "then a click %.2f s after the resize began: %s" % (second - began, miss)

    return made_row(s, checks, what, "resize_restarts", "refuses the first, answering nothing, and permits by the "
                    "second", attempt, code)[2]


def row_dialog_widened(s, checks):
    """The connection dialog widened to 1.5 times its width; 2.5 s after, a
    click on "Обновить" where it shows: the client registers anew."""
    what = "a click on 'Обновить' where it shows 2.5 s after another program widened the dialog"
    dialog = moves.dialog_ready(s)
    wid = dialog[0]
    resized = Resized(s, wid, *resize(s, wid, 1.5))
    try:
        button = resized.shows(update_button, "'Обновить' in the widened dialog", "dialog_widened_shows")
    except AssertionError as e:
        return checks.check(False, "%s: %s (%s)" % (what, e, resized))
    print("dialog_widened: the dialog: %s" % resized, flush=True)
    wait_seconds_after(resized.changed, 2.5)
    known = len(s.codes())
    mark = moves.log_mark(s)
    click(s, *button)
    try:
        code = s.wait_code(120, known)
    except AssertionError as e:
        s.screenshot("dialog_widened_failed")
        return checks.check(False, "%s: the client registers anew: %s (the client said of the press: %s; %s_%s.png)" %
                            (what, e, " / ".join(moves.logged_since(s, mark, moves.VERDICT)) or "nothing", s.name,
                             "dialog_widened_failed"))
    return checks.check(True, "%s: the client registers anew with the code %s (the client said of the press: %s)" %
                        (what, code, " / ".join(moves.logged_since(s, mark, moves.VERDICT)) or "nothing"))


def main():
    assert MODE == "bare", "resizes are tested without a window manager, which would keep the windows' sizes"
    checks = e2e.Checks()
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, "consent_resize", operator=OPERATOR, probe=PROBE,
                                  mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        for row in QUESTION_ROWS:
            code = row_question_resized(s, checks, code, *row)
        code = row_resize_restarts(s, checks, code)
        row_dialog_widened(s, checks)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
