#!/usr/bin/env python3
"""The client's questions answer once, and only while what they ask about
stands: without a window manager ("bare") or under one (openbox, metacity,
or openbox with picom).

- The question holds the keyboard, its focus ring on "Разрешить"; the client
  is held up (SIGSTOP), the person clicks "Запретить" and presses Return
  1.1 s later; the client goes on (SIGCONT): the operator is refused, once
  and only once: the client's log shows no AuthDecision<true>, and the
  connection dialog then shows "Скопировать" and "Обновить" (no
  "Отключиться": there is no session).
- In a session the person clicks "Отключиться"; the operator leaves before
  the person answers: the question "Вы действительно хотите завершить
  соединение?" closes with the session. The next operator's consent box
  shows, and a click on "Разрешить" a second after it came permits. The row
  proves from the client's log that its click went out a second or more
  after the client showed the box, and is made again (with a fresh session,
  at most three times) only when that proof fails.

Screenshots (in the output folder): <name>_disconnect_question.png, the
question before the operator leaves; <name>_next_consent.png, the next
operator's box; <name>_dialog_after_refusal.png, the dialog after the held-up
row; a failing row saves <name>_<row>_failed.png.

usage: questions_e2e_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
       <bare|openbox|metacity|picom>
"""
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import client_windows as cw  # noqa: E402
import consent_focus_test as cf  # noqa: E402
import consent_moves_test as cm  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]

CONSENT_TITLE = "Подтверждение подключения"
DISCONNECT_TITLE = "Подтверждение отключения"
# What the client logs as the consent box queues a permission.
PERMISSION = re.compile(r"AuthDecision<true>")
# What the client logs of every event it raises, the consent box's refusal too.
REFUSAL = re.compile(r"AuthDecision<false>")
ATTEMPTS = 3


def titled(s, title):
    """The client's visible window whose name begins with `title`, as
    (id, name, x, y, w, h), or None."""
    for wid, g in cw.visible_windows(s.display).items():
        if g[0].startswith(title):
            return (wid,) + tuple(g)
    return None


def plain_runs(image, where):
    """{row: [(left, right)]} of the runs of the plain outline's colour longer
    than 60 pixels in the window at `where` (x, y, w, h): the straight top and
    bottom edges of its plain buttons."""
    x, y, w, h = where
    pixels = image.load()
    rows = {}
    for row in range(max(0, y), min(image.height, y + h)):
        runs, start = [], None
        for col in range(max(0, x), min(image.width, x + w) + 1):
            inside = col < min(image.width, x + w) and pixels[col, row] == e2e.PLAIN_OUTLINE
            if inside and start is None:
                start = col
            elif not inside and start is not None:
                if col - start > 60:
                    runs.append((start, col - 1))
                start = None
        if runs:
            rows[row] = runs
    return rows


def waiting_buttons(image, where):
    """Whether the dialog at `where` shows two plain buttons side by side
    ("Скопировать", "Обновить") and no other plain button ("Отключиться")."""
    if not where:
        return False
    rows = plain_runs(image, where)
    return bool(rows) and {len(runs) for runs in rows.values()} == {2}


def row_answered_once(s, checks, code):
    """The held-up row of consent_moves_test.py (a click on "Запретить",
    Return on the ring on "Разрешить" 1.1 s later), with what must follow
    it: no permission at all, and the dialog without a session."""
    mark = cm.log_mark(s)
    code = cm.row_key_order(s, checks, code)
    refused = cm.logged_since(s, mark, REFUSAL)
    permitted = cm.logged_since(s, mark, PERMISSION)
    checks.check(refused and not permitted, "held up, a click on 'Запретить' then Return: the box answered once "
                 "(the client's log: %d refusal(s), %d permission(s))" % (len(refused), len(permitted)))
    dialog = cm.dialog_ready(s)
    try:
        s.wait_screen(lambda im: waiting_buttons(im, cw.geometry(s.display, dialog[0])), 30,
                      "'Скопировать' and 'Обновить'", name="dialog_after_refusal")
        checks.check(True, "after the refusal the dialog shows 'Скопировать' and 'Обновить'")
    except e2e.WaitError:
        image = s.screenshot("dialog_after_refusal")
        rows = plain_runs(image, cw.geometry(s.display, dialog[0]) or dialog[1:])
        checks.check(False, "after the refusal the dialog shows 'Скопировать' and 'Обновить' (the edges of its "
                     "plain buttons: %s; %s_dialog_after_refusal.png)" % (sorted(rows.items()), s.name))
    return code


def permitted_session(s, code):
    """An operator asks for `code` and is permitted by a click once its
    question was read; returns it in session."""
    operator, box, came = cm.ask(s, code, "operator_in_session")
    permit, _, due = cm.read_question(s, box, came)
    cm.wait_seconds_after(due, 0.0)
    cm.click(s, *permit)
    operator.process.wait_line(operator.connected, 120)
    return operator


def ask_next(s, code):
    """The next operator asks for `code`; returns it, its consent box once that
    is mapped and the moment it was seen so (None for the box when none shows
    within 60 s)."""
    cw.wait_quiet()
    known = len(s.codes())
    asked_at = cf.log_mark(s)
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, label="operator_next", timeout_s=600)
    operator.known = known
    operator.asked_at = asked_at
    cm.LAST_OPERATOR[0] = operator
    try:
        box = e2e.wait_until(lambda: titled(s, CONSENT_TITLE), 60, "the next operator's consent box", poll=0.05)
    except e2e.WaitError:
        box = None
    return operator, box, time.monotonic()


def row_question_outlives_session(s, checks, code):
    what = "the operator left while the disconnect question stood"

    def attempt(code):
        operator = permitted_session(s, code)
        dialog = cm.dialog_ready(s)
        cm.click(s, *cm.disconnect_at(s, dialog[0]))
        question = e2e.wait_until(lambda: titled(s, DISCONNECT_TITLE), 60, "the disconnect question", poll=0.05)
        cm.buttons(s, question[0], "the disconnect question", shot="disconnect_question")
        operator.quit()
        code = s.wait_code(120, operator.known)
        try:
            e2e.wait_until(lambda: titled(s, DISCONNECT_TITLE) is None, 30, "the question closed")
        except e2e.WaitError:
            s.screenshot("question_outlives_failed")
            return None, "the question stands with no session (%s_question_outlives_failed.png)" % s.name, code
        operator, box, came = ask_next(s, code)
        if box is None:
            s.screenshot("question_outlives_failed")
            return operator, "the next operator's consent box does not show (%s_question_outlives_failed.png)" % (
                s.name), code
        wid = box[0]
        permit, _ = cm.buttons(s, wid, "the next operator's consent box", shot="next_consent")
        cm.wait_seconds_after(came, 1.2)
        mark = cm.log_mark(s)
        sent = time.time()
        cm.click(s, *permit)
        if cf.sent_late(s, operator, sent, 1.0) is None:
            return operator, cm.Redo("the click went out less than a second after the client showed the box, "
                                     "or its log does not tell"), code
        word, result = cm.outcome(s, operator, wid, mark)
        return operator, cm.met(word, result, "taken", "permitted"), code

    for n in range(ATTEMPTS):
        operator, miss, code = attempt(code)
        if miss is None:
            checks.check(True, "%s: the question closed, and a click on the next box a second later permits" % what)
        elif isinstance(miss, cm.Redo):
            print("%s: %s: made again" % (what, miss), flush=True)
        else:
            checks.check(False, "%s: %s" % (what, miss))
        if operator is not None:
            code = cm.end_request(s, operator)
        if not isinstance(miss, cm.Redo):
            return code
    checks.check(False, "%s: the row's own click did not go out a second after the box in %d attempts" %
                 (what, ATTEMPTS))
    return code


def main():
    checks = e2e.Checks()
    name = "questions_%s" % MODE
    with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
        s.wait_window(timeout=120)
        code = s.wait_code(120)
        cw.wait_windows(s.display, lambda w: cw.named(w, cm.cs.DIALOG), 120, "the connection dialog")
        code = row_answered_once(s, checks, code)
        try:
            row_question_outlives_session(s, checks, code)
        except AssertionError as e:  # a bounded wait of the row's that ran out
            s.screenshot("question_outlives_failed")
            checks.check(False, "the operator left while the disconnect question stood: %s" % e)
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
