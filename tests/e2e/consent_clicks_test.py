#!/usr/bin/env python3
"""The consent question against a person's mouse, without a window manager
("bare") or under openbox. Another program's window (the test window, an
ordinary managed window) covers the connection dialog and has the focus
when an operator asks; the question comes up above it without the focus.

A table of clicks on the permit button, timed from the moment the question
shows: a click within its first second answers nothing; a click once it has
been shown for a while permits, focused or not (under openbox the click that
focuses the question also presses the button); clicks 300 ms apart from the
moment it shows, or a double click then, answer nothing, as each press that
is not taken starts the second again. A row where nothing must be answered
ends with a click a while after the last one, which permits: the clicks did
land on the button.

A click "within the first second" is sent at most FIRST_CLICK_WITHIN after
the last look that did not see the question; a row whose first click a slow
machine sent later, and that then permitted, proves nothing and is made
again.

usage: consent_clicks_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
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
import consent_steps as cs  # noqa: E402
import key_streams as ks  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]

FIRST_CLICK_WITHIN = 0.8
# How long after its last click a row's closing click comes.
AFTER_SECONDS = cw.READ_SECONDS

# (row, the clicks: (seconds after the question showed, clicks at that moment),
#  whether the row's clicks permit the operator, the other program takes the
#  focus back before the clicks)
ROWS = [
    ("one click within the first second", [(0.0, 1)], False, False),
    ("one click once the question has been shown for a while", [(AFTER_SECONDS, 1)], True, False),
    ("clicks 300 ms apart from the moment it shows", [(0.3 * i, 1) for i in range(10)], False, False),
    ("a double click as it shows", [(0.0, 2)], False, False),
    ("a click on the question while the other program has the focus", [(AFTER_SECONDS, 1)], True, True),
]


def client_ids(display):
    """The ids of the client's visible windows (one xdotool call: quick)."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "^far-hand-client$"],
                          env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                          timeout=20).stdout.split()


def click(display, count):
    args = ["xdotool", "click"] + (["--repeat", str(count), "--delay", "80"] if count > 1 else []) + ["1"]
    subprocess.run(args, env=dict(os.environ, DISPLAY=display), timeout=20)
    cw.acted()


def run_row(s, checks, other, code, dialog_id, offset, index, row):
    """One row; returns (the next connection code, whether the row said
    anything: False when a slow machine sent its first click too late)."""
    d = s.display
    what, clicks, permits, unfocused = row
    other.focus()
    # The pointer waits where the permit button will be.
    subprocess.run(["xdotool", "mousemove", str(offset[0]), str(offset[1])], env=s.x_env(), timeout=20)
    operator = cs.start_operator(s, code, "operator_row_%d" % index)
    # The question was mapped after the start of the last look that did not see it.
    unseen = None
    deadline = time.monotonic() + 300
    while True:
        looked = time.monotonic()
        if any(w != dialog_id for w in client_ids(d)):
            break
        if looked > deadline:
            raise e2e.WaitError("no question within 300 s")
        unseen = looked
        time.sleep(0.02)
    if unfocused:
        # The person gives the other program the focus back (without a window
        # manager nothing raises it over the question).
        cw.focus(d, other.id)
    start = time.monotonic()
    first_sent = None
    for at, count in clicks:
        time.sleep(max(0.0, start + at - time.monotonic()))
        click(d, count)
        first_sent = first_sent or time.monotonic()
    late = clicks[0][0] < 1.0 and (unseen is None or first_sent - unseen > FIRST_CLICK_WITHIN)
    box = cs.question_window(d)
    if box is not None:
        checks.check(box[2:4] == offset[2:], "%s: the question stood where the clicks went (at %s, expected %s)" %
                     (what, box[2:4], offset[2:]))
    time.sleep(cs.SETTLE_SECONDS)
    permitted = operator.process.count(operator.connected) > 0
    if permitted and not permits and late:
        print("%s: the first click went %s s after the question was last unseen: made again" %
              (what, "?" if unseen is None else "%.2f" % (first_sent - unseen)), flush=True)
        return cs.answer_and_wait(s, operator), False
    if permits:
        session_checks.check_step(checks, "%s: permits the operator" % what,
                                  lambda: operator.process.wait_line(operator.connected, 60))
    else:
        checks.check(not permitted and operator.process.count(operator.refused) == 0,
                     "%s: answers nothing (permitted %d, refused %d)" %
                     (what, operator.process.count(operator.connected), operator.process.count(operator.refused)))
        if not permitted:
            s.screenshot("clicks_%s" % ks.slug(what))
            time.sleep(AFTER_SECONDS)
            click(d, 1)
            session_checks.check_step(checks, "%s: a click %.1f s after the last one permits the operator" %
                                      (what, AFTER_SECONDS),
                                      lambda: operator.process.wait_line(operator.connected, 60))
    return cs.answer_and_wait(s, operator), True


def main():
    checks = e2e.Checks()
    name = "consent_clicks_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        d = s.display
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        dialog = cw.wait_windows(d, lambda w: cw.named(w, cs.DIALOG), 120, "the connection dialog")
        other = cs.Other(s, dialog)

        # Where the question stands and where its permit button is, from a first question.
        other.focus()
        operator, box = cs.ask(s, code, "operator_place")
        permit, _ = s.wait_screen(e2e.consent_buttons, 120, "the consent box", name="clicks_place")
        offset = (permit[0], permit[1], box[2], box[3])
        print("the question at %s, its permit button at %s" % (box[2:], permit), flush=True)
        code = cs.answer_and_wait(s, operator)

        for row in ROWS:
            for attempt in range(4):
                code, said = run_row(s, checks, other, code, dialog[0], offset, ROWS.index(row) * 10 + attempt, row)
                if said:
                    break
            else:
                checks.check(False, "%s: the first click never went within %.1f s of the question showing" %
                             (row[0], FIRST_CLICK_WITHIN))
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
