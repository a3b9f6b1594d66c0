#!/usr/bin/env python3
"""The client's windows tiled by a tiling window manager: i3 with its
defaults, under which the consent box and the connection dialog (windows
of a fixed size) float where the client puts them, until another program
tiles them (i3-msg '[id=<window>] floating disable', as mod+Shift+Space
would): i3 then gives the window the whole tile and keeps that size,
whatever size the client asks for. What the client draws in the tile is
what it judges, so each row finds the buttons where a screenshot of the
tiled window shows them (never from where they stood in the floating
window), once the window's size has stood still for a second and 2.5 s
after the tiling at least (a resize starts a guarded window's second
again), and clicks them as a person who read them would. (i3 keeps the
dialog, which had the focus, above a box that came up without it, over
which the client puts it: before tiling, another program moves the
floating box clear of the dialog with i3-msg, where the screenshot shows
it whole.)

- The consent box tiled: "Запретить" where it shows refuses the operator.
- The next operator's box tiled: a click on blank space where "Разрешить"
  would stand were the box's picture drawn at its own size at the tile's
  bottom-left corner, or at its top-left corner (its place in the picture
  learnt from the floating box; each spot is clicked when the screenshot
  shows it blank, no button drawn there, and one at least must be: a
  client that draws the picture at one corner and judges clicks as if it
  stood at the other answers such a click), answers nothing; then
  "Разрешить" where it shows permits.
- The connection dialog tiled: "Обновить" where it shows makes the client
  register anew with a new code.

That a click answered nothing is known once the box, drawn anew three times
since (its countdown changes every second), still stands unanswered. No row
is made again.

Screenshots (in the output folder): <name>_consent_floating.png, the box
before tiling; <name>_consent_tiled.png, the tiled box whose "Запретить" is
clicked; <name>_next_tiled.png, the next tiled box, blank spot and
"Разрешить"; <name>_dialog_tiled.png, the tiled dialog; a failing row saves
<name>_<row>_failed.png.

usage: tiled_windows_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder> i3
"""
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import client_windows as cw  # noqa: E402
import consent_steps as cs  # noqa: E402
import press_steps as ps  # noqa: E402
import client_log as cl  # noqa: E402
from consent_steps import question_window  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]

# How long a window's size stands still before the test takes it as settled,
# and how long after the tiling a person's click comes at the earliest.
STILL_SECONDS = 1.0
CLICK_AFTER_TILING = 2.5
# How far from a drawn button a blank spot lies at least.
BLANK_MARGIN = 8


# ------------------------------------------------------------ tiling
def i3_command(s, command, what):
    """Has i3 run `command` (another program's i3-msg); WaitError with its
    answer when it did not."""
    result = cw.i3_msg(s.display, command)
    try:
        replies = json.loads(result.stdout or "[]")
    except ValueError:
        replies = []
    if not replies or not all(r.get("success") for r in replies):
        raise e2e.WaitError("i3 did not %s: %s %s" % (what, result.stdout.strip(), result.stderr.strip()))


class Tiled:
    """Window `wid` tiled by i3: what the test saw of its geometry since it
    asked (each geometry in order) and when it saw the last change."""

    def __init__(self, s, wid):
        self.s, self.wid = s, wid
        self.seen = [cw.geometry(s.display, wid)]
        self.changed = time.monotonic()
        i3_command(s, "[id=%s] floating disable" % wid, "tile window %s" % wid)

    def look(self):
        where = cw.geometry(self.s.display, self.wid)
        if where is None:
            raise e2e.WaitError("the window %s went after it was tiled" % self.wid)
        if where != self.seen[-1]:
            self.seen.append(where)
            self.changed = time.monotonic()
        return where

    def still(self):
        """The window's geometry once it has changed and stood still STILL_SECONDS."""
        def stands():
            where = self.look()
            return len(self.seen) > 1 and time.monotonic() - self.changed >= STILL_SECONDS and where
        return e2e.wait_until(stands, 60, "window %s tiled, its size standing still" % self.wid, poll=0.05)

    def shows(self, find, what, shot):
        """What `find(image, region)` finds within the tiled window, alike on
        two screenshots in a row, its geometry unchanged since it stood
        still, and CLICK_AFTER_TILING after the last change at least.
        Returns (what was found, the screenshot, the window's geometry)."""
        state = {"where": self.still(), "last": None}

        def found(image):
            where = self.look()
            if where != state["where"] or time.monotonic() - self.changed < CLICK_AFTER_TILING:
                state["where"], state["last"] = where, None
                return None
            value = find(image, cl.region(where))
            alike = value is not None and value == state["last"] and self.look() == where
            state["last"] = value
            return alike and (value, image, where)

        return self.s.wait_screen(found, 60, what, name=shot)

    def __str__(self):
        return "it stood at %s; seen since: %s" % (self.seen[0], self.seen[1:] or "no change")


def in_sight(s, wid, shot):
    """The floating box `wid`'s buttons where a screenshot shows them, once
    it stands clear of the connection dialog: i3 keeps the dialog, which had
    the focus, above the box that came up without it, so another program
    first moves the box (i3-msg '[id=<window>] move position') to the
    monitor's corner the dialog leaves free. Returns them and the box's
    geometry then."""
    where = cw.geometry(s.display, wid)
    dialog = cw.named(cw.visible_windows(s.display), cs.DIALOG)
    if dialog is not None and overlap(where, dialog[1:]):
        _, _, w, h = where
        corners = [(20, e2e.LEFT[3] - h - 20), (20, 20), (e2e.LEFT[2] - w - 20, e2e.LEFT[3] - h - 20),
                   (e2e.LEFT[2] - w - 20, 20)]
        place = next((c for c in corners if not overlap(c + (w, h), dialog[1:])), None)
        if place is None:
            raise e2e.WaitError("no corner of the monitor clear of the dialog %s for the box %s" % (dialog, where))
        i3_command(s, "[id=%s] move position %d %d" % ((wid,) + place), "move the box to %s" % (place,))
        where = e2e.wait_until(lambda: (lambda g: g and g[:2] == place and g)(cw.geometry(s.display, wid)), 60,
                               "the box moved to %s" % (place,), poll=0.05)
    return ps.question_buttons(s, wid, "the floating consent box", shot=shot), where


def overlap(a, b):
    """Whether rectangles `a` and `b` (x, y, width, height) overlap."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


# ------------------------------------------------------------ the pictures
def blank(image, area, spot):
    """Whether no button is drawn at `spot`, nor within BLANK_MARGIN of it, in `area`."""
    m = BLANK_MARGIN
    return not any(b[0] - m <= spot[0] <= b[2] + m and b[1] - m <= spot[1] <= b[3] + m
                   for b in ps.buttons_drawn(image, area))


# ------------------------------------------------------------ requests
def ask(s, code, label):
    """An operator asks for `code` once the person has left the client alone;
    returns it and its consent box once that is mapped."""
    cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label=label, timeout_s=600)
    operator.known = known
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the consent box", poll=0.05)
    return operator, box


def end_request(s, operator):
    """Ends the operator's request however the row left it: a connected or
    unanswered operator goes away. Returns the client's next code."""
    if operator.process.proc.poll() is None and not operator.process.count(operator.refused):
        operator.quit()
    code = s.wait_code(240, operator.known)
    e2e.wait_until(lambda: question_window(s.display) is None, 60, "the consent box closed")
    return code


def click(s, at):
    ps.xdotool(s, "mousemove", *at, "click", 1)
    cw.acted()
    return time.monotonic()


def answered(operator):
    permitted, refused = ps.answers(operator)
    return "permitted" if permitted else "refused" if refused else "nothing"


# ------------------------------------------------------------ the rows
def row_tiled_refuse(s, checks, code):
    """The consent box tiled; "Запретить" where it shows refuses."""
    what = "the consent box tiled by i3: 'Запретить' where it shows"
    operator, box = ask(s, code, "operator_tiled_refuse")
    try:
        wid = box[0]
        in_sight(s, wid, "consent_floating")
        tiled = Tiled(s, wid)
        (_, refuse), image, where = tiled.shows(ps.question_pair, "the tiled box's buttons", "consent_tiled")
        print("%s: the box: %s" % (what, tiled), flush=True)
        checks.check(where[2] > box[4] and where[3] > box[5], "%s: i3 gives the box the whole tile (%dx%d, the box "
                     "floated at %dx%d; %s_consent_tiled.png)" % (what, where[2], where[3], box[4], box[5], s.name))
        click(s, refuse)
        result = ps.outcome(s, operator, wid)
        if result != "refused":
            s.screenshot("tiled_refuse_failed")
        checks.check(result == "refused", "%s at %s refuses the operator (the box %s; %s_tiled_refuse_failed.png "
                     "when not)" % (what, refuse, result, s.name))
    except AssertionError as e:  # a bounded wait that ran out
        s.screenshot("tiled_refuse_failed")
        checks.check(False, "%s: %s (%s_tiled_refuse_failed.png)" % (what, e, s.name))
    return end_request(s, operator)


# Where a picture of the box at its own size would stand in the tile: at its
# bottom-left corner (where a client that lays the box out at its own size
# and draws from the bottom puts it), or at its top-left corner (where such
# a client judges the clicks).
PLACES = [("bottom-left", lambda where, size: (where[0], where[1] + where[3] - size[1])),
          ("top-left", lambda where, size: (where[0], where[1]))]


def row_tiled_blank_then_permit(s, checks, code):
    """The next box tiled: a click on blank space where "Разрешить" would
    stand were the box's picture drawn at its own size at the tile's
    bottom-left, or at its top-left, answers nothing (each spot that the
    screenshot shows blank is clicked; one of them at least is blank, the
    picture standing elsewhere); "Разрешить" where it shows then permits."""
    what = "the next consent box tiled by i3"
    operator, box = ask(s, code, "operator_tiled_permit")
    try:
        wid = box[0]
        (permit0, _), floating = in_sight(s, wid, None)
        offset = (permit0[0] - floating[0], permit0[1] - floating[1])
        tiled = Tiled(s, wid)
        (permit, _), image, where = tiled.shows(ps.question_pair, "the tiled box's buttons", "next_tiled")
        print("%s: the box: %s; 'Разрешить' stood %s from the floating box's corner" % (what, tiled, offset),
              flush=True)
        dialog = cw.named(cw.visible_windows(s.display), cs.DIALOG)
        blanks = []
        for place, corner in PLACES:
            x, y = corner(where, floating[2:])
            spot = (x + offset[0], y + offset[1])
            covered = dialog is not None and overlap(spot + (1, 1), dialog[1:])
            empty = blank(image, cl.region(where), spot)
            print("%s: the spot %s, where 'Разрешить' would stand were the picture drawn at the tile's %s: %s" %
                  (what, spot, place, "blank" if empty and not covered else "a button drawn there" if not empty
                   else "under the dialog"), flush=True)
            if empty and not covered:
                blanks.append((place, spot))
        checks.check(bool(blanks), "%s: the spot where 'Разрешить' would stand were the box's picture drawn at its own "
                     "size at the tile's bottom-left, or at its top-left, is blank space (%s; %s_next_tiled.png)" %
                     (what, ", ".join(place for place, _ in blanks) or "neither", s.name))
        for place, spot in blanks:
            blank_at = click(s, spot)
            result = ps.outcome(s, operator, wid)
            if result != "open":
                s.screenshot("tiled_blank_failed")
            checks.check(result == "open", "%s: a click on blank space at %s, where 'Разрешить' would stand were "
                         "the picture drawn at the tile's %s, answers nothing (the box %s; %s_tiled_blank_failed.png "
                         "when not)" % (what, spot, place, result, s.name))
            if result != "open":
                break
            cl.wait_seconds_after(blank_at, 1.2)
        if question_window(s.display) is not None and not sum(ps.answers(operator)):
            # Found anew: the client may have drawn the box otherwise since.
            (permit, _), _, _ = tiled.shows(ps.question_pair, "the tiled box's buttons", None)
            click(s, permit)
            result = ps.outcome(s, operator, wid)
            if result != "permitted":
                s.screenshot("tiled_permit_failed")
            checks.check(result == "permitted", "%s: 'Разрешить' where it shows, at %s, permits (the box %s; "
                         "%s_tiled_permit_failed.png when not)" % (what, permit, result, s.name))
        else:
            checks.check(False, "%s: 'Разрешить' where it shows permits: the box was answered before (the "
                         "operator %s)" % (what, answered(operator)))
    except AssertionError as e:
        s.screenshot("tiled_permit_failed")
        checks.check(False, "%s: %s (%s_tiled_permit_failed.png)" % (what, e, s.name))
    return end_request(s, operator)


def row_tiled_dialog(s, checks):
    """The connection dialog tiled; "Обновить" where it shows: the client
    registers anew with a new code."""
    what = "the connection dialog tiled by i3: 'Обновить' where it shows"
    try:
        dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 60, "the connection dialog")
        tiled = Tiled(s, dialog[0])
        button, _, where = tiled.shows(ps.update_button, "'Обновить' in the tiled dialog", "dialog_tiled")
        print("%s: the dialog: %s" % (what, tiled), flush=True)
        checks.check(where[2] > dialog[3] and where[3] > dialog[4], "%s: i3 gives the dialog the whole tile (%dx%d, "
                     "it floated at %dx%d)" % (what, where[2], where[3], dialog[3], dialog[4]))
        known = len(s.codes())
        mark = ps.log_mark(s)
        click(s, button)
        code = s.wait_code(120, known)
        checks.check(True, "%s at %s: the client registers anew with the code %s (the client said of the press: %s)"
                     % (what, button, code, " / ".join(ps.logged_since(s, mark, ps.VERDICT)) or "nothing"))
    except AssertionError as e:
        s.screenshot("tiled_dialog_failed")
        checks.check(False, "%s: %s (%s_tiled_dialog_failed.png)" % (what, e, s.name))


def main():
    assert MODE == "i3", "tiled windows are tested under i3"
    checks = e2e.Checks()
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, "tiled_windows_i3", operator=OPERATOR, probe=PROBE,
                                  mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        code = row_tiled_refuse(s, checks, code)
        row_tiled_blank_then_permit(s, checks, code)
        row_tiled_dialog(s, checks)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
