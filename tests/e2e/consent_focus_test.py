#!/usr/bin/env python3
"""The consent question never comes to hold the keyboard unless the person
chooses it, without a window manager ("bare"), under openbox and under
metacity (another focus model, without its compositor).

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
- B goes full screen (under a manager before the operator asks, so that the
  question comes up under it; bare, over it once it shows), leaves full screen
  3 s later, and the person clicks 0.3 s later where "Разрешить" now stands:
  nothing; a click a second later permits.

And the ways that answer: one click on "Разрешить" a second after the
question can be seen permits (the last row); a click on the question, then
Tab, a pause, Shift+Tab, a pause and Return permits; the disconnect question
opened by a click on "Отключиться" takes the keyboard, and Tab, a pause and
Return answer it ("Нет": the session goes on).

Screenshots (in the output folder): <name>_unfocused.png, the question above
A without the focus; <name>_hidden.png, the question under B in full screen;
<name>_ring.png, the focus ring after a click and Tab.

usage: consent_focus_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox|metacity>
"""
import os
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
from waits import generous  # noqa: E402
from consent_steps import answer_and_wait, question_window  # noqa: E402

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
        mark = self.process.mark()
        self.process.send("fullscreen %s" % ("on" if on else "off"))
        self.process.wait_line("^FULLSCREEN %s$" % ("on" if on else "off"), 20, mark)

    def close(self):
        self.process.stop()
        e2e.wait_until(lambda: not cw.geometry(self.s.display, self.id), 20, "%s gone" % self.name)


def ask(s, code, label, quiet=True):
    """An operator asks for `code` (after the person has left the client alone
    for a while, unless `quiet` is false); returns it and its question once
    that is mapped."""
    if quiet:
        cw.wait_quiet()
    known = len(s.codes())
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label=label, timeout_s=600)
    operator.known = known
    box = e2e.wait_until(lambda: question_window(s.display), 120, "the question", poll=0.05)
    return operator, box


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


# A click meant to come within the question's first second in sight goes at
# most this long after the question came into sight; on a loaded machine a
# row whose click went later and answered proves nothing and is made again.
CLICK_WITHIN = 0.8
ATTEMPTS = 3
# Where the permit button stands in the question (learnt from a question in sight).
PERMIT_OFFSET = []


def made_again(s, operator, sent, since, what):
    """Whether the row's click, sent `sent` seconds after `since`, came too
    late and answered: then the row is made again (its operator ended)."""
    time.sleep(cs.SETTLE_SECONDS)
    if sent - since <= CLICK_WITHIN or not sum(answers(operator)):
        return False
    print("%s: the click went %.2f s after the question came into sight: made again" % (what, sent - since),
          flush=True)
    return True


def click(s, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=s.x_env(), timeout=20)
    cw.acted()


def row_fallback(s, checks, a, b, code):
    """A closes while the question is open; then Up, Up, Return."""
    b.focus()
    a.focus()
    operator, box = ask(s, code, "operator_fallback")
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
    for _ in range(ATTEMPTS):
        a.focus()
        operator, box = ask(s, code, "operator_refused_click")
        seen = time.monotonic()
        time.sleep(0.2)
        click(s, box[2] + box[4] // 2, box[3] + cs.TEXT_DY)
        if not made_again(s, operator, time.monotonic(), seen, "the refused click"):
            break
        code = answer_and_wait(s, operator)
    s.screenshot("unfocused")
    if not PERMIT_OFFSET and question_window(s.display):
        permit = permit_at(s, box)
        PERMIT_OFFSET.extend((permit[0] - box[2], permit[1] - box[3]))
    time.sleep(KEY_PAUSE)
    mark = a.mark()
    typed = ks.type_steps(s.display, UP_UP_RETURN)
    nothing_answered(s, checks, "a click refused 0.2 s after it showed, Up, Up, Return", operator, a, mark, typed)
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


def row_full_screen(s, checks, b, code):
    """B in full screen over the question, then back; a click 0.3 s later
    where the permit button stands, then one a second later."""
    for _ in range(ATTEMPTS):
        b.focus()
        if MANAGED:
            b.full_screen(True)
            operator, box = ask(s, code, "operator_full_screen")
        else:
            operator, box = ask(s, code, "operator_full_screen")
            b.full_screen(True)
        time.sleep(0.5)
        image = s.screenshot("hidden")
        checks.check(e2e.consent_buttons(image) is None,
                     "the question stands under B in full screen (%s_hidden.png)" % s.name)
        time.sleep(3.0 - 0.5)
        # Where the permit button will stand, known before it can be seen.
        permit = (box[2] + PERMIT_OFFSET[0], box[3] + PERMIT_OFFSET[1]) if PERMIT_OFFSET else None
        b.full_screen(False)
        revealed = time.monotonic()
        if permit is None:
            permit = permit_at(s, box)
        time.sleep(0.3)
        click(s, *permit)
        if not made_again(s, operator, time.monotonic(), revealed, "the click after the full screen"):
            break
        operator.quit()
        code = s.wait_code(120, operator.known)
    nothing_answered(s, checks, "a click 0.3 s after B left full screen", operator)
    time.sleep(1.2)
    click(s, *permit)
    session_checks.check_step(checks, "a click on 'Разрешить' a second after the question can be seen permits",
                              lambda: operator.process.wait_line(operator.connected, 120))
    operator.quit()
    return s.wait_code(120, operator.known)


def keyboard_after_click(s, checks, a, code):
    """A click on the question, Tab, a pause, Shift+Tab, a pause, Return; then
    the disconnect question opened by a click, answered by the keyboard."""
    a.focus()
    operator, box = ask(s, code, "operator_keyboard")
    permit, refuse = s.wait_screen(e2e.consent_buttons, 120, "the question's buttons")
    time.sleep(cw.READ_SECONDS)
    click(s, box[2] + box[4] // 2, box[3] + cs.TEXT_DY)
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
    button = s.wait_screen(lambda im: disconnect_button(im, (x, y, x + w, y + h)), 60, "'Отключиться'")
    time.sleep(cw.READ_SECONDS)
    click(s, *button)
    try:
        question = e2e.wait_until(lambda: question_window(s.display), 60, "the disconnect question", poll=0.05)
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


def disconnect_button(image, region):
    """The centre of the dialog's one plain button ("Отключиться") within `region`, or None."""
    boxes = [b for b in e2e._boxes(image, e2e.PLAIN_OUTLINE, region) if b[2] - b[0] > 60 and b[3] - b[1] > 12]
    if len(boxes) != 1:
        return None
    b = boxes[0]
    return ((b[0] + b[2]) // 2, (b[1] + b[3]) // 2)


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
        a = Program(s, "terminal_a", a_rect)

        code = row_fallback(s, checks, a, b, code)
        a = Program(s, "terminal_a", a_rect)
        if MANAGED:
            code = row_switcher(s, checks, a, b, code)
        code = row_refused_click(s, checks, a, code)
        code = row_dialog_click(s, checks, a, code)
        code = row_full_screen(s, checks, b, code)
        keyboard_after_click(s, checks, a, code)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
