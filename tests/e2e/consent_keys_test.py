#!/usr/bin/env python3
"""The consent question against a person's keyboard, without a window manager
("bare") or under openbox. Another program's window (the test window, an
ordinary managed window) covers the connection dialog and has the focus.

- typing meant for that program as an operator's question comes up, at speed
  (a key every 150 ms from a second before the question until three seconds
  after it shows) or as a reader types (two or three keys, a pause of one to
  two seconds, a key that would answer): the test window receives every key,
  the operator is neither permitted nor refused, the question stays open
  without the focus and stands above the test window, whole (the stacking
  order, and a screenshot per stream);
- Escape pressed in the other program and released as the question shows
  does not refuse the operator;
- a person who uses only the keyboard clicks on the question's text to give
  it the focus: arrows typed at once and Return after a pause answer nothing
  and move no focus ring; then Tab lands on "Запретить", Shift+Tab goes back
  to "Разрешить", whose focus ring shows, and Return or keypad Enter, each
  after a pause, permits the operator;
- another program that destroys the dialog's window does not end the client,
  which shows the dialog anew.
Screenshots of each stream and of the focus ring go to the output folder.

usage: consent_keys_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox>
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
import key_streams as ks  # noqa: E402
import consent_steps as cs  # noqa: E402
from waits import generous  # noqa: E402
from consent_steps import ask, answer_and_wait, give_focus_by_click, question_window, unanswered  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]


def streams_at_speed(s, checks, other, code):
    """Each stream from a second before the question until three seconds after it shows."""
    d = s.display
    for index, (label, keys) in enumerate(ks.AT_SPEED):
        other.focus()
        mark = other.mark()
        stream = ks.KeyStream(d, keys)
        stream.start()
        try:
            time.sleep(1.0)
            operator, _ = ask(s, code, "operator_speed_%d" % index)
            time.sleep(3.0)
        finally:
            stream.stop()
        unanswered(s, checks, "at speed, %s" % label, operator, other, mark, stream.typed,
                   "speed_%s" % ks.slug(label))
        code = answer_and_wait(s, operator)
    return code


def streams_with_pause(s, checks, other, code):
    """Each stream typed once, from the moment the question shows."""
    for index, (label, steps) in enumerate(ks.READER):
        other.focus()
        mark = other.mark()
        operator, _ = ask(s, code, "operator_pause_%d" % index)
        typed = ks.type_steps(s.display, steps)
        unanswered(s, checks, "with a pause, %s" % label, operator, other, mark, typed,
                   "pause_%s" % ks.slug(label))
        code = answer_and_wait(s, operator)
    return code


def escape_released_on_question(s, checks, other, code):
    """Escape pressed in the other program, released once the question shows."""
    other.focus()
    mark = other.mark()
    subprocess.run(["xdotool", "keydown", "Escape"], env=s.x_env(), timeout=20)
    operator, _ = ask(s, code, "operator_escape")
    time.sleep(cw.READ_SECONDS)
    subprocess.run(["xdotool", "keyup", "Escape"], env=s.x_env(), timeout=20)
    unanswered(s, checks, "Escape released as the question shows", operator, other, mark, ["Escape"],
               "escape_released", held=True)
    return answer_and_wait(s, operator)


# Keys typed at once after the click, while the question has held the focus
# for less than a second: the first must go down within this long of the click.
FIRST_KEY_WITHIN = 0.8


def keyboard_only(s, checks, other, code):
    """A person who clicks on the question's text and then uses the keyboard."""
    d = s.display
    # Arrows right after the click, a pause, Return: nothing. A try whose
    # first key came too late after the click on a slow machine says nothing
    # when the operator was answered; it is made again.
    operator = None
    answered = 0
    for attempt in range(4):
        other.focus()
        operator, box = ask(s, code, "operator_arrows_%d" % attempt)
        permit, refuse_at = s.wait_screen(e2e.consent_buttons, 120, "the consent box")
        clicked = give_focus_by_click(s, box)
        ks.press(d, "Up")
        after = time.monotonic() - clicked
        ks.type_steps(d, [ks.KEY_GAP, "Up", 1.5, "Return"])
        cw.acted()
        time.sleep(cs.SETTLE_SECONDS)
        answered = operator.process.count(operator.connected) + operator.process.count(operator.refused)
        if answered and after > FIRST_KEY_WITHIN:
            print("the first key went down %.2f s after the click: made again" % after, flush=True)
            code = answer_and_wait(s, operator)
            operator = None
            continue
        checks.check(not answered and question_window(d) is not None,
                     "keyboard: Up, Up typed right after a click on the question, a pause and Return answer nothing "
                     "(permitted %d, refused %d)" % (operator.process.count(operator.connected),
                                                     operator.process.count(operator.refused)))
        if not answered:
            image = s.screenshot("arrows_after_click")
            checks.check(not ring_around(image, permit) and not ring_around(image, refuse_at),
                         "keyboard: the arrows typed right after the click move no focus ring (%s_%s.png)" %
                         (s.name, "arrows_after_click"))
        break
    else:
        checks.check(False, "keyboard: the first key never went down within %.1f s of the click" % FIRST_KEY_WITHIN)
    if operator is None or answered:
        if operator is not None:
            code = answer_and_wait(s, operator)
        other.focus()
        operator, box = ask(s, code, "operator_keyboard")
        permit, refuse_at = s.wait_screen(e2e.consent_buttons, 120, "the consent box")
        give_focus_by_click(s, box)

    # Tab, a pause, Shift+Tab, a pause, Return: permitted. Then keypad Enter the same way.
    for answer in ("Return", "KP_Enter"):
        if answer == "KP_Enter":
            code = answer_and_wait(s, operator)
            other.focus()
            operator, box = ask(s, code, "operator_keypad")
            permit, refuse_at = s.wait_screen(e2e.consent_buttons, 120, "the consent box")
            give_focus_by_click(s, box)
        subprocess.run(["xdotool", "mousemove", "8", str(e2e.LEFT[3] - 8)], env=s.x_env(), timeout=20)
        time.sleep(cw.READ_SECONDS)
        ks.press(d, "Tab")
        on_refuse = wait_ring(s, lambda im: ring_around(im, refuse_at), "tab_%s" % answer.lower())
        checks.check(on_refuse, "keyboard, %s: Tab shows the focus ring on the refusal" % answer)
        time.sleep(cw.READ_SECONDS)
        # As a person types it: Shift goes down a moment before Tab.
        subprocess.run(["xdotool", "keydown", "Shift_L", "sleep", "0.15", "key", "Tab", "sleep", "0.1", "keyup",
                        "Shift_L"], env=s.x_env(), timeout=20)
        on_permit = wait_ring(s, lambda im: ring_around(im, permit) and not ring_around(im, refuse_at),
                              "shift_tab_%s" % answer.lower())
        checks.check(on_permit, "keyboard, %s: Shift+Tab (Shift held 150 ms before Tab) moves the focus ring to the "
                     "consent (%s_shift_tab_%s.png)" % (answer, s.name, answer.lower()))
        checks.check(operator.process.count(operator.connected) == 0, "keyboard, %s: moving the focus answers "
                     "nothing" % answer)
        time.sleep(cw.READ_SECONDS)
        ks.press(d, answer)
        cw.acted()
        session_checks.check_step(checks, "keyboard: Tab, a pause, Shift+Tab, a pause and %s permit the operator"
                                  % answer, lambda: operator.process.wait_line(operator.connected, 120))
    operator.quit()


def main():
    checks = e2e.Checks()
    name = "consent_keys_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        d = s.display
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        dialog = cw.wait_windows(d, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        other = cs.Other(s, dialog)
        placed = cw.geometry(d, other.id)
        checks.check(placed is not None and cw.covers(placed, dialog[1:]),
                     "the test window (%s) covers the connection dialog (%s)" % (placed, dialog[1:]))

        code = streams_at_speed(s, checks, other, code)
        code = streams_with_pause(s, checks, other, code)
        code = escape_released_on_question(s, checks, other, code)
        keyboard_only(s, checks, other, code)

        # Another program destroys the dialog's window: the client goes on and shows it anew.
        dialog = cw.wait_windows(d, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        subprocess.run(["xdotool", "windowclose", dialog[0]], env=s.x_env(), timeout=20)
        session_checks.check_step(checks, "a dialog window destroyed by another program is shown anew", lambda:
                                  cw.wait_windows(d, lambda w: (cw.named(w, cs.DIALOG) or (dialog[0],))[0] != dialog[0],
                                                  120, "a new dialog window"))
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


def wait_ring(s, predicate, name):
    """Whether the screen comes to show `predicate` (a focus ring) while the
    question is open: it refuses the operator by itself after two minutes.
    The last screenshot is saved as `name`."""
    deadline = time.monotonic() + generous(60)
    while True:
        image = s.grab()
        shown = bool(predicate(image))
        if shown or question_window(s.display) is None or time.monotonic() > deadline:
            image.save(os.path.join(s.out_dir, "%s_%s.png" % (s.name, name)))
            return shown
        time.sleep(0.2)


def ring_around(image, centre):
    """Whether the focus ring's colour shows around the button at `centre`
    (a 150 x 24 button; its ring stands 3 pixels outside it, clear of the
    neighbouring button 20 pixels away)."""
    cx, cy = centre
    hits = 0
    for y in range(cy - 20, cy + 21):
        for x in range(cx - 85, cx + 86):
            if 0 <= x < image.width and 0 <= y < image.height:
                r, g, b = image.getpixel((x, y))
                hits += abs(r - cs.RING[0]) + abs(g - cs.RING[1]) + abs(b - cs.RING[2]) < 40
    return hits >= 60


if __name__ == "__main__":
    sys.exit(main())
