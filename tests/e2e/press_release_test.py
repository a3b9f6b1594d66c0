#!/usr/bin/env python3
"""A press that the person never let go on the button answers nothing:
without a window manager ("bare"), under openbox, under metacity and under
i3 (a tiling manager, its defaults: the client's windows float).

The toolkit lets the buttons go when a window loses the keyboard focus, and
another program may send a window a ButtonRelease of its own; neither is the
person letting go on the button. Rows:

- The consent box gets the keyboard by a click on its text (no button
  there); 1.5 s later the person presses "Разрешить" and holds it; 0.5 s
  after the press another program takes the keyboard focus (every mode: it
  focuses its own window, xdotool windowfocus; under a manager also: it maps
  a new window, which the manager focuses); the person slides the pointer
  300 px off the box and lets go there. Nothing is answered: the operator is
  not permitted, the client's log has no permission, the box stays open;
  then a click on "Запретить" where it shows refuses the operator.
- The person presses "Разрешить" on the consent box once it has been read
  and holds it; another program sends the box's X window a ButtonRelease at
  the button's place (XSendEvent); the box, drawn anew three times after
  that, still stands unanswered; the person slides 300 px off it and lets
  go; then "Запретить" where it shows refuses.
- In a session, "Отключиться" brings the disconnect question, which takes
  the keyboard; 1.5 s after the test saw it focused the person presses
  "Да" and holds it, another program takes the focus 0.5 s after the press
  (the ways of the first row), the person lets go 300 px off the question.
  A click on "Нет" where it shows then closes the question, and the session
  goes on: the operator is still connected and the client's log has no
  confirmed disconnect.

The times that matter are the test's own and the client's log: each held
press is one the client took (its log's word on the press comes before the
test acts on), another program acts only once that word came and 0.5 s
after the press went out at least, and the button goes up only once the
test saw the focus on the other program's window (or the X server took the
sent release). That nothing was answered is known from the consent box,
drawn anew three times after the release and still open (its countdown
changes every second), and from the later answer: the client meets its
events in order, so when the click on "Запретить" (or "Нет") is what
answers, and the log holds no permission (no confirmed disconnect), what
came before it answered nothing. No row is made again.

Screenshots (in the output folder): <name>_<row>_held.png, the screen while
the button is held and another program has the focus; <name>_<row>_after.png,
the question after the release; a failing row saves <name>_<row>_failed.png.

usage: press_release_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox|metacity|i3>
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
import consent_steps as cs  # noqa: E402
import press_steps as ps  # noqa: E402
import client_log as cl  # noqa: E402
from consent_steps import disconnect_button, question_window  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]
MANAGED = MODE != "bare"

DISCONNECT_TITLE = "Подтверждение отключения"
# The person reads the question this long after it took the keyboard before
# pressing its button.
PRESS_AFTER_FOCUS = 1.5
# Another program's windows: one it focuses (LEFT monitor's bottom-left,
# clear of the client's windows), and one it maps new.
OTHER_RECT = (20, 520, 260, 160)
NEW_RECT = (300, 520, 260, 160)


class Takers:
    """The ways another program takes the keyboard focus while the button is
    held (TAKERS). Each takes `gone`, which says that the client's question
    went meanwhile, and returns (a window it mapped or None, what
    press_steps.focus_taken_by returns)."""

    def __init__(self, s):
        self.s = s
        # The window another program focuses, there from the start.
        self.other = ps.OtherWindow(s, "other_program", OTHER_RECT)
        self.count = 0

    def focuses_own(self, gone):
        """Another program focuses its window."""
        return None, ps.program_focuses(self.s, self.other, gone)

    def maps_new(self, gone):
        """Another program maps a new window, which the manager focuses."""
        self.count += 1
        return ps.program_maps_window(self.s, "new_window_%d" % self.count, NEW_RECT, gone)


# The ways another program takes the focus: the method of Takers, what the
# row calls it, whether it runs in this mode.
TAKERS = [
    ("focuses_own", "another program focuses its own window", lambda: True),
    ("maps_new", "another program maps a new window that the manager focuses", lambda: MANAGED),
]


def ask(s, code, label):
    """An operator asks for `code` once the person has left the client alone;
    returns it and its consent box once that is mapped, with the moment the
    test saw it so."""
    cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label=label, timeout_s=600)
    operator.known = known
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the consent box", poll=0.05)
    return operator, box, time.monotonic()


def end_request(s, operator):
    """Ends the operator's request however the row left it: a connected or
    unanswered operator goes away. Returns the client's next code."""
    if operator.process.proc.poll() is None and not operator.process.count(operator.refused):
        operator.quit()
    code = s.wait_code(240, operator.known)
    e2e.wait_until(lambda: question_window(s.display) is None, 60, "the consent box closed")
    return code


def held_off_the_window(s, checks, what, shot, at, wid, act, gone):
    """The person presses at `at` on the client's window `wid` and holds;
    once the client's log took the press and 0.5 s after it went out,
    `act(gone)` runs (another program's act; it returns (a window it mapped
    or None, (when the test saw it done or None, where the focus was when
    `gone()` said the question went instead))); the person then slides
    300 px off the window and lets go there. Returns whether the press was
    taken and the act ran (checked), and the window the act mapped."""
    where = cw.geometry(s.display, wid)
    away = ps.off_the_window(at, where)
    new = None
    with ps.HeldPress(s, at) as press:
        try:
            word = press.wait_word()
        except e2e.WaitError as e:
            checks.check(False, "%s: the client's word on the press: %s" % (what, e))
            return False, None
        if not checks.check(press.taken(), "%s: the client took the press (it said: %s)" % (what, word)):
            return False, None
        cl.wait_seconds_after(press.down, ps.HOLD_BEFORE_OTHER)
        began = time.monotonic()
        try:
            new, (seen, lost_to) = act(gone)
        except AssertionError as e:
            s.screenshot("%s_failed" % shot)
            checks.check(False, "%s: another program's act while the button was down: %s (%s_%s_failed.png)" %
                         (what, e, s.name, shot))
            return False, new
        s.screenshot("%s_held" % shot)
        ps.slide(s, at, away)
        press.release()
    if seen is None:
        print("%s: the question went as another program acted, %.2f s after the press, before the button went up "
              "(the focus then on %s)" % (what, began - press.down, lost_to), flush=True)
    else:
        print("%s: another program acted %.2f s after the press and was seen done %.2f s after it; the button went "
              "up %.2f s after the press, at %s off the window at %s" %
              (what, began - press.down, seen - press.down, press.up - press.down, away, where), flush=True)
    return True, new


def stays_unanswered(s, checks, what, shot, operator, mark):
    """After the release: the consent box, drawn anew FRAMES_AFTER times
    since, stays open, and nobody was permitted (the operator, the client's
    log from `mark` on)."""
    box = question_window(s.display)
    stopped = box is None or ps.frames_after(s, box[0], lambda: sum(ps.answers(operator)) or
                                             ps.logged_since(s, mark, ps.PERMISSION))
    s.screenshot("%s_after" % shot)
    permitted, refused = ps.answers(operator)
    granted = ps.logged_since(s, mark, ps.PERMISSION)
    return checks.check(not stopped and permitted == 0 and refused == 0 and not granted and
                        question_window(s.display) is not None,
                        "%s: nothing is answered: the box stays open, drawn anew %d times since the release "
                        "(permitted %d, refused %d; the client's log: %s; %s_%s_after.png)" %
                        (what, ps.FRAMES_AFTER, permitted, refused, " / ".join(granted) or "no permission", s.name,
                         shot))


def refuse_where_shown(s, checks, what, operator, mark):
    """A click on "Запретить" where a fresh screenshot shows it refuses the
    operator, and the client's log from `mark` on holds no permission: what
    came before the click (the client meets its events in order) answered
    nothing."""
    box = question_window(s.display)
    _, refuse = ps.question_buttons(s, box[0], "the consent box")
    s.click(*refuse)
    result = ps.outcome(s, operator, box[0])
    permitted, refused = ps.answers(operator)
    granted = ps.logged_since(s, mark, ps.PERMISSION)
    return checks.check(result == "refused" and permitted == 0 and not granted,
                        "%s: then a click on 'Запретить' where it shows refuses (the box %s; permitted %d, refused "
                        "%d; the client's log: %s)" % (what, result, permitted, refused,
                                                      " / ".join(granted) or "no permission"))


def consent_gone(s, operator):
    """Whether the consent box went or the operator was answered."""
    return lambda: question_window(s.display) is None or sum(ps.answers(operator))


# ------------------------------------------------------------ the rows
def row_focus_lost(s, checks, code, takers, taker, how):
    """The consent box takes the keyboard by a click on its text; 1.5 s
    later "Разрешить" is pressed and held; another program takes the focus
    0.5 s after the press; the button goes up 300 px off the box. Nothing
    is answered; "Запретить" then refuses."""
    what = "'Разрешить' held on the focused consent box, %s 0.5 s after the press, let go 300 px off it" % how
    shot = "consent_%s" % taker
    operator, box, _ = ask(s, code, "operator_%s" % taker)
    mark = ps.log_mark(s)
    new = None
    try:
        wid = box[0]
        permit, _ = ps.question_buttons(s, wid, "the consent box")
        clicked, focused = ps.give_focus_by_click(s, box)
        print("%s: the box took the keyboard %.2f s after the click on its text" % (what, focused - clicked),
              flush=True)
        cl.wait_seconds_after(clicked, PRESS_AFTER_FOCUS)
        done, new = held_off_the_window(s, checks, what, shot, permit, wid, getattr(takers, taker),
                                        consent_gone(s, operator))
        if done and stays_unanswered(s, checks, what, shot, operator, mark):
            refuse_where_shown(s, checks, what, operator, mark)
    except AssertionError as e:  # a bounded wait that ran out
        s.screenshot("%s_failed" % shot)
        checks.check(False, "%s: %s (%s_%s_failed.png)" % (what, e, s.name, shot))
    if new is not None:
        new.close()
    return end_request(s, operator)


def row_sent_release(s, checks, code):
    """"Разрешить" pressed and held once the box was read; another program
    sends the box a ButtonRelease at the button's place; the box, drawn anew
    after it, stands unanswered; the button goes up 300 px off the box;
    "Запретить" then refuses."""
    what = "another program's sent ButtonRelease on 'Разрешить' held down, then let go 300 px off the box"
    shot = "sent_release"
    operator, box, came = ask(s, code, "operator_sent_release")
    mark = ps.log_mark(s)
    try:
        wid = box[0]
        permit, _ = ps.question_buttons(s, wid, "the consent box")
        cl.wait_seconds_after(max(came + 2.0, time.monotonic() + 1.5), 0.0)
        sent = {}

        def send(gone):
            sent["stamp"] = ps.send_button_release(s.display, wid, permit)
            seen = time.monotonic()
            # The box is drawn anew after the sent release while the button is still down.
            sent["open"] = not ps.frames_after(s, wid, gone)
            sent["granted"] = ps.logged_since(s, mark, ps.PERMISSION)
            sent["answers"] = ps.answers(operator)
            return None, (seen, None)

        done, _ = held_off_the_window(s, checks, what, shot, permit, wid, send, consent_gone(s, operator))
        if "open" in sent:
            checks.check(sent["open"] and not sent["granted"] and sent["answers"] == (0, 0),
                         "%s: the sent release (stamped %d) answers nothing: the box, drawn anew %d times after it "
                         "while the button was down, still stands (permitted %d, refused %d; the client's log: %s)" %
                         ((what, sent["stamp"], ps.FRAMES_AFTER) + sent["answers"] +
                          (" / ".join(sent["granted"]) or "no permission",)))
        if done and stays_unanswered(s, checks, what, shot, operator, mark):
            refuse_where_shown(s, checks, what, operator, mark)
    except AssertionError as e:
        s.screenshot("%s_failed" % shot)
        checks.check(False, "%s: %s (%s_%s_failed.png)" % (what, e, s.name, shot))
    return end_request(s, operator)


def permitted_session(s, code, label):
    """An operator asks for `code`; a click on "Разрешить" once the box was
    read permits it. Returns it in session."""
    operator, box, came = ask(s, code, label)
    permit, _ = ps.question_buttons(s, box[0], "the consent box")
    cl.wait_seconds_after(max(came + 2.0, time.monotonic() + 1.5), 0.0)
    s.click(*permit)
    operator.process.wait_line(operator.connected, 120)
    e2e.wait_until(lambda: question_window(s.display) is None, 60, "the consent box closed")
    return operator


def in_session(operator):
    return operator.process.count(operator.refused) == 0 and operator.process.proc.poll() is None


def disconnect_question(s):
    return ps.titled(s, DISCONNECT_TITLE)


def row_disconnect_focus_lost(s, checks, code, takers, taker, how):
    """In a session the disconnect question, which takes the keyboard as a
    click on "Отключиться" opens it: "Да" pressed and held 1.5 s after it
    was seen focused, another program takes the focus 0.5 s after the
    press, the button goes up 300 px off the question. "Нет" where it shows
    then closes the question, and the session goes on."""
    what = "'Да' held on the disconnect question, %s 0.5 s after the press, let go 300 px off it" % how
    shot = "disconnect_%s" % taker
    operator = permitted_session(s, code, "operator_disconnect_%s" % taker)
    mark = ps.log_mark(s)
    new = None
    try:
        dialog = cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 60, "the connection dialog")
        cw.bring_forward(s.display, dialog[0])
        button = s.wait_screen(lambda im: (lambda g: g and disconnect_button(im, cl.region(g)))(
            cw.geometry(s.display, dialog[0])), 60, "'Отключиться'")
        time.sleep(cw.READ_SECONDS)
        ps.xdotool(s, "mousemove", *button, "click", 1)
        cw.acted()
        question = e2e.wait_until(lambda: disconnect_question(s), 60, "the disconnect question", poll=0.05)
        wid = question[0]
        e2e.wait_until(lambda: cw.focused_window(s.display) == wid, 60, "the focus on the disconnect question",
                       poll=0.02)
        focused = time.monotonic()
        yes, _ = ps.question_buttons(s, wid, "the disconnect question", shot="%s_question" % shot)
        cl.wait_seconds_after(max(focused + PRESS_AFTER_FOCUS, time.monotonic() + 0.5), 0.0)
        done, new = held_off_the_window(s, checks, what, shot, yes, wid, getattr(takers, taker),
                                        lambda: disconnect_question(s) is None)
        if done:
            standing = disconnect_question(s)
            s.screenshot("%s_after" % shot)
            if standing is not None:
                # The client meets its events in order: once "Нет" closed the
                # question, it has met the release and the focus change.
                _, no = ps.question_buttons(s, wid, "the disconnect question")
                s.click(*no)
                e2e.wait_until(lambda: disconnect_question(s) is None, 60, "the question closed by 'Нет'")
                time.sleep(cs.SETTLE_SECONDS)
            ended = ps.logged_since(s, mark, ps.DISCONNECT)
            checks.check(standing is not None and in_session(operator) and not ended,
                         "%s: the question stays until 'Нет' where it shows closes it, and the session goes on "
                         "(the question %s after the release; the operator %s; the client's log: %s; %s_%s_after.png)"
                         % (what, "stood" if standing else "had gone", "still connected" if in_session(operator)
                            else "disconnected", " / ".join(ended) or "no confirmed disconnect", s.name, shot))
    except AssertionError as e:
        s.screenshot("%s_failed" % shot)
        checks.check(False, "%s: %s (%s_%s_failed.png)" % (what, e, s.name, shot))
    if new is not None:
        new.close()
    return end_request(s, operator)


def main():
    checks = e2e.Checks()
    name = "press_release_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        cw.wait_windows(s.display, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        takers = Takers(s)
        for taker, how, here in TAKERS:
            if here():
                code = row_focus_lost(s, checks, code, takers, taker, how)
        code = row_sent_release(s, checks, code)
        for taker, how, here in TAKERS:
            if here():
                code = row_disconnect_focus_lost(s, checks, code, takers, taker, how)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
