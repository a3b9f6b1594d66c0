#!/usr/bin/env python3
"""Windows that the client shows under the person's hand, each row in a
session of its own: without a window manager ("bare") or under openbox.

- The person presses "Отключиться" once the connection dialog has been read
  and holds the button; the operator pastes a file it offers (a copy of the
  same kind ran before, so the copy's dialog comes up as fast as the client
  shows a window it has), and the copy's dialog comes up a tenth of a
  second or so into the hold; the button comes up on "Отключиться" once
  the test has seen the dialog mapped: the disconnect question comes.
- The same with the disconnect question's "Да" held: the session ends.
- Two overwrite questions in a row: the operator pastes a file the person
  already has; while its question stands it offers a second such file, and
  pastes it as soon as the client's log has the person's answer to the
  first and the end of the first copy (after "Да" the small first file is
  copied at once: a paste while that copy runs would join it, and the
  person's "Да" would let it through without a question). The person answers the first question with a double click (two
  clicks 150 ms apart, from one xdotool) on "Нет", or on "Да": the second
  question, asked some tens of milliseconds after the first answer (before
  the second click, on a quiet machine), stands unanswered (shown, and the
  person's second file untouched) until the person answers it where it
  shows ("Да", once read): then the second file is the operator's. The
  first file is the person's after "Нет", the operator's after "Да".
  REPEATS times in a row's session; each time must pass.

The times the rows rely on are the test's own and the client's log's: the
press on the held button went out before the paste (the paste waits for the
client's word on the press), the copy's dialog was mapped before the button
came up (the test saw it so before it let go). Whether a double click's
second question was asked before its second click went out (no earlier
than 150 ms after the double click began) is read from the client's log and
reported; the row does not depend on it. That a release or a click raised
nothing is known once the client's interface has read it (a running copy's
dialog drawn anew four times since, or a later press on the question that
the client's log has) and a file the operator then offers has reached the
client's logic without the event before it: the logic runs the events in
the order they were raised.

Screenshots (in the output folder): <name>_held_disconnect.png and
<name>_held_yes.png after the held rows; <name>_second_question_<yes|no>_<n>.png,
the second question standing; a failing row saves <name>_<row>_failed.png.

usage: appearing_windows_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe>
       <output folder> <bare|openbox>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e_harness as e2e  # noqa: E402
import client_windows as cw  # noqa: E402
import transfer_steps as steps  # noqa: E402
import appearing_steps as ap  # noqa: E402
from consent_steps import disconnect_button  # noqa: E402
from client_log import after, day_seconds  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT, MODE = sys.argv[1:7]

# The file whose copy's dialog comes up under the held button: far more than
# goes while a row runs, so the copy still runs and its dialog is drawn anew
# as it grows (sparse: it costs no disk here; the client writes what arrives).
HELD_COPY_BYTES = 1 << 30
# The double click: two clicks this many milliseconds apart.
DOUBLE_CLICK_MS = 150
# Double clicks on the first of two overwrite questions, in one session.
REPEATS = 4


def downloads(s):
    return os.path.join(s.home, "Downloads", "FHdownloads")


def remove(path):
    if os.path.exists(path):
        os.remove(path)


# ------------------------------------------------------------ held buttons
def held_copy(s, operator, label):
    """Readies the copy that comes up under the held button: a copy of a
    small file runs first (the copy's dialog shows and goes), then the big
    file is offered. Returns the big file's path on the person's side."""
    warm = s.scratch("%s/warm-up-%s.txt" % (label, label))
    steps.write_file(warm, b"warm-up\n")
    operator.copy(warm, "the warm-up copy")
    source = ap.sparse_file(s, "%s/поток-%s.bin" % (label, label), HELD_COPY_BYTES)
    operator.offer(source)
    return os.path.join(downloads(s), os.path.basename(source))


def check_hold(checks, what, hold, button):
    """The checks of a held press's timing; whether the row may go on."""
    print("%s: %s" % (what, hold.describe()), flush=True)
    ok = checks.check(hold.taken(), "%s: the client took the press on %s (%s)" % (what, button, hold.word or
                                                                                  "it said nothing of it"))
    ok = checks.check(hold.in_hold(), "%s: the copy's dialog came up while the button was down (%s)" %
                      (what, hold.describe())) and ok
    return checks.check(not hold.over_button, "%s: the copy's dialog came up beside %s, not over it" %
                        (what, button)) and ok


def copy_dialog(s):
    return ap.window(s, ap.TRANSFER)


def disconnect_at(s):
    """Where a fresh screenshot shows the connection dialog's "Отключиться"."""
    dialog = cw.wait_windows(s.display, lambda w: cw.named(w, ap.CONNECTION_DIALOG), 60, "the connection dialog")
    return s.wait_screen(lambda im: (lambda g: g and disconnect_button(im, ap.region(g)))(
        cw.geometry(s.display, dialog[0])), 60, "'Отключиться'")


def row_held_disconnect(s, checks, code):
    """"Отключиться" held while the copy's dialog comes up, let go on it: the
    disconnect question comes."""
    what = "'Отключиться' held while the copy's dialog came up, let go on it"
    operator = ap.Operator(s, code, "operator_held_disconnect")
    target = held_copy(s, operator, "held_disconnect")
    at = disconnect_at(s)
    mark = ap.log_mark(s)
    hold = ap.hold_while_copy_appears(s, at, operator)
    if check_hold(checks, what, hold, "'Отключиться'"):
        question = None
        if not ap.raised(s, operator, mark, ap.DISCONNECT_CLICKED, lambda: copy_dialog(s),
                         "the client's word on 'Отключиться'"):
            seen = "the release raised nothing: the copy's dialog was drawn anew %d times after it" % (
                ap.FRAMES_AFTER_ACT)
        else:
            try:
                question = e2e.wait_until(lambda: ap.window(s, ap.DISCONNECT_QUESTION), 60,
                                          "the disconnect question", poll=0.05)
                seen = "it stands"
            except e2e.WaitError as e:
                seen = "the client took the click: %s" % e
        s.screenshot("held_disconnect")
        checks.check(question is not None, "%s: the disconnect question comes (%s; %s_held_disconnect.png)" %
                     (what, seen, s.name))
    code = operator.end()
    remove(target)
    return code


def row_held_yes(s, checks, code):
    """The disconnect question's "Да" held while the copy's dialog comes up,
    let go on it: the session ends."""
    what = "the disconnect question's 'Да' held while the copy's dialog came up, let go on it"
    operator = ap.Operator(s, code, "operator_held_yes")
    target = held_copy(s, operator, "held_yes")
    s.click(*disconnect_at(s))
    e2e.wait_until(lambda: ap.window(s, ap.DISCONNECT_QUESTION), 60, "the disconnect question", poll=0.05)
    yes, _ = ap.buttons(s, ap.DISCONNECT_QUESTION, "the disconnect question")
    mark = ap.log_mark(s)
    stopped = operator.process.mark()
    hold = ap.hold_while_copy_appears(s, yes, operator)
    if check_hold(checks, what, hold, "'Да'"):
        ended = False
        if not ap.raised(s, operator, mark, ap.DISCONNECT_YES, lambda: copy_dialog(s),
                         "the client's word on the question's 'Да'"):
            seen = "the release answered nothing, the question %s: the copy's dialog was drawn anew %d times " \
                   "after it" % ("stands" if ap.window(s, ap.DISCONNECT_QUESTION) else "went",
                                 ap.FRAMES_AFTER_ACT)
        else:
            try:
                operator.process.wait_line("^STOPPED$", 60, stopped)
                ended = True
                seen = "the operator was stopped"
            except e2e.WaitError as e:
                seen = "the client took the answer: %s" % e
        s.screenshot("held_yes")
        checks.check(ended, "%s: the session ends (%s; %s_held_yes.png)" % (what, seen, s.name))
    code = operator.end()
    remove(target)
    return code


# ------------------------------------------------------------ double clicks
class Pair:
    """The two files of a double click's repetition: the person has both;
    the operator offers its own of each."""

    def __init__(self, s, n, answer):
        tag = "yes" if answer == "Да" else "no"
        self.names = ["первый-%s-%d.txt" % (tag, n), "второй-%s-%d.txt" % (tag, n)]
        self.mine = [("the person's %s\n" % name).encode() for name in self.names]
        self.theirs = [("the operator's %s, not the person's\n" % name).encode() for name in self.names]
        self.targets = [os.path.join(downloads(s), name) for name in self.names]
        self.sources = [s.scratch("double-%s-%d/%s" % (tag, n, name)) for name in self.names]
        for target, source, mine, theirs in zip(self.targets, self.sources, self.mine, self.theirs):
            steps.write_file(target, mine)
            steps.write_file(source, theirs)

    def content(self, i):
        with open(self.targets[i], "rb") as f:
            return f.read()


def second_question(s, mark, first_answer, pair):
    """"answered" (a second answer in the client's log from `mark` on),
    "overwritten" (the second file is no longer the person's), "shown" (the
    second question, asked after the first answer, is mapped), or None."""
    if len(ap.logged_timed(s, mark, ap.OVERWRITE_DECISION)) >= 2:
        return "answered"
    if pair.content(1) != pair.mine[1]:
        return "overwritten"
    asked = [when for when, _ in ap.logged_timed(s, mark, ap.OVERWRITE_ASKED)
             if when is not None and after(when, first_answer) >= 0]
    return "shown" if asked and ap.window(s, ap.COPY_QUESTION) else None


def timing(s, mark, began, first_answer):
    """(whether the second question was asked before the double click's
    second click went out, or None when the log does not tell; what the
    client's log says of the repetition's times)."""
    def since(when):
        return after(when, day_seconds(began))
    second_out = day_seconds(began) + DOUBLE_CLICK_MS / 1000.0
    asked = [when for when, _ in ap.logged_timed(s, mark, ap.OVERWRITE_ASKED)
             if when is not None and after(when, first_answer) >= 0]
    came = ["%.3f" % since(when) for when, _ in ap.logged_timed(s, mark, ap.CAME_UP)
            if when is not None and after(when, first_answer) >= 0]
    words = ["%s %.3f s" % (text.split(":")[0], since(when))
             for when, text in ap.logged_timed(s, mark, ap.VERDICT)[:2] if when is not None]
    said = ("the first answer reached the client's logic %.3f s after the double click began; the client's "
            "words on the next presses: %s; %s" % (
                since(first_answer), "; ".join(words) or "none",
                "windows of the client came up %s s after it began" % ", ".join(came) if came else
                "no window of the client came up after the first answer (the question's stayed mapped)"))
    if not asked:
        return None, "no second question in the client's log; %s" % said
    before = after(asked[0], second_out) < 0
    return before, ("the second question was asked %.3f s after the first answer, %.3f s after the double click "
                    "began: %s its second click went out (no earlier than %.3f s after it began); %s" % (
                        after(asked[0], first_answer), since(asked[0]), "before" if before else "not provably before",
                        DOUBLE_CLICK_MS / 1000.0, said))


def answer_second(s, checks, what, pair):
    """The person reads the second question where it shows and answers it
    "Да": the second file becomes the operator's."""
    yes, _ = ap.buttons(s, ap.COPY_QUESTION, "the second overwrite question")
    time.sleep(cw.READ_SECONDS)
    ap.xdotool(s, "mousemove", *yes, "click", 1)
    cw.acted()
    session_step(checks, "%s: the person's 'Да' on the second question where it shows overwrites the second file" %
                 what, lambda: e2e.wait_until(lambda: pair.content(1) == pair.theirs[1], 60,
                                              "the second file the operator's"))


def session_step(checks, what, step):
    try:
        step()
        return checks.check(True, what)
    except AssertionError as e:
        return checks.check(False, "%s: %s" % (what, e))


def copy_over(s):
    """Waits until no copy runs and no copy question stands; a question left
    standing (a repetition that failed) is answered "Нет" once read."""
    def look():
        box = ap.window(s, ap.COPY_QUESTION)
        if box:
            _, no = ap.buttons(s, ap.COPY_QUESTION, "a copy question left standing")
            time.sleep(cw.READ_SECONDS)
            ap.xdotool(s, "mousemove", *no, "click", 1)
            cw.acted()
            return False
        return ap.window(s, ap.TRANSFER) is None
    e2e.wait_until(look, 60, "no copy running and no copy question", poll=0.2)


def double_click_once(s, checks, operator, answer, n):
    """One repetition of the double click on the first overwrite question's
    `answer` ("Да" or "Нет"). Returns whether the second question was asked
    before the double click's second click went out (None when the
    repetition or the log does not tell)."""
    what = "a double click on the first overwrite question's '%s' (%d of %d)" % (answer, n, REPEATS)
    pair = Pair(s, n, answer)
    copy_over(s)
    operator.offer(pair.sources[0])
    operator.paste()
    e2e.wait_until(lambda: ap.window(s, ap.COPY_QUESTION), 60, "the first overwrite question", poll=0.05)
    first = ap.buttons(s, ap.COPY_QUESTION, "the first overwrite question")
    drawn = time.monotonic()
    operator.offer(pair.sources[1])
    at = first[0] if answer == "Да" else first[1]
    # The question came up taking no input; the person reads it, the pointer
    # on the button, before the double click.
    ap.xdotool(s, "mousemove", *at)
    time.sleep(max(0.0, drawn + cw.READ_SECONDS - time.monotonic()))
    mark = ap.log_mark(s)
    began = time.time()
    clicks = subprocess.Popen(["xdotool", "click", "--repeat", "2", "--delay", str(DOUBLE_CLICK_MS), "1"],
                              env=s.x_env(), stdout=subprocess.DEVNULL)
    try:
        # The second file is pasted as soon as the client's logic has the
        # first answer and has ended the first copy.
        e2e.wait_until(lambda: ap.logged_timed(s, mark, ap.RESET_RECEIVING) or (
            clicks.poll() is not None and len(ap.logged_timed(s, mark, ap.VERDICT)) >= 2 and
            not ap.logged_timed(s, mark, ap.OVERWRITE_DECISION)), 60,
            "the client's answer to the first question and the end of its copy, or its words on both presses",
            poll=0.002)
        answered = ap.logged_timed(s, mark, ap.OVERWRITE_DECISION)
        if answered:
            operator.paste()
    finally:
        clicks.wait(timeout=20)
        cw.acted()
    if not answered:
        checks.check(False, "%s: the first click answers the first question (the client said: %s)" % (
            what, " / ".join(text for _, text in ap.logged_timed(s, mark, ap.VERDICT))))
        copy_over(s)
        return None
    first_answer = answered[0][0]

    try:
        state = e2e.wait_until(lambda: second_question(s, mark, first_answer, pair), 60,
                               "second question, answer to it or overwritten second file", poll=0.02)
    except e2e.WaitError as e:
        checks.check(False, "%s: the second paste brings the second question: %s (the client's events since the "
                     "double click: %s)" % (what, e, ", ".join(ap.events_since(s, mark)[-30:])))
        raise GaveUp()
    if state == "shown":
        # A press on the question's text (no button there), which the
        # client's log has: its interface has read the double click by then.
        box = ap.window(s, ap.COPY_QUESTION)
        if box:
            before = ap.log_mark(s)
            ap.xdotool(s, "mousemove", box[1] + box[3] // 2, box[2] + ap.TEXT_DY, "click", 1)
            cw.acted()
            e2e.wait_until(lambda: ap.logged_timed(s, before, ap.VERDICT) or
                           second_question(s, mark, first_answer, pair) != "shown", 60,
                           "the client's word on a press on the second question's text", poll=0.02)
        answers = ap.before_offer(s, operator, mark, ap.OVERWRITE_DECISION)
        standing = ap.window(s, ap.COPY_QUESTION)
        kept = pair.content(1) == pair.mine[1]
        if len(answers) >= 2:
            state = "answered"
        elif not kept:
            state = "overwritten"
        elif not standing:
            state = "gone"
        else:
            state = "stands"
            s.screenshot("second_question_%s_%d" % ("yes" if answer == "Да" else "no", n))
    hit, said = timing(s, mark, began, first_answer)
    print("%s: %s" % (what, said), flush=True)
    checks.check(state == "stands", "%s: the second question stands unanswered, the second file untouched (%s)" % (
        what, {"stands": "so it is", "answered": "the client answered it",
               "overwritten": "the second file was overwritten before the person answered",
               "gone": "the question went without an answer"}[state]))
    if state == "stands":
        answer_second(s, checks, what, pair)
    checks.check(pair.content(0) == (pair.theirs[0] if answer == "Да" else pair.mine[0]),
                 "%s: the first file is %s" % (what, "the operator's" if answer == "Да" else "still the person's"))
    copy_over(s)
    return hit


class GaveUp(Exception):
    """A repetition whose wait ran out (checked as failed): the row's
    session ends without the repetitions left."""


def row_double_click(s, checks, code, answer):
    operator = ap.Operator(s, code, "operator_double_%s" % ("yes" if answer == "Да" else "no"))
    hits = []
    try:
        for n in range(1, REPEATS + 1):
            hits.append(double_click_once(s, checks, operator, answer, n))
    except GaveUp:
        pass
    print("double clicks on '%s': the second question was asked before the second click in %d of %d repetitions" %
          (answer, hits.count(True), len(hits)), flush=True)
    return operator.end()


def row_double_no(s, checks, code):
    return row_double_click(s, checks, code, "Нет")


def row_double_yes(s, checks, code):
    return row_double_click(s, checks, code, "Да")


ROWS = [row_held_disconnect, row_held_yes, row_double_no, row_double_yes]


def main():
    checks = e2e.Checks()
    opener = tempfile.mkdtemp(prefix="fh_e2e_opener_")
    try:
        steps.fake_folder_opener(opener)
        name = "appearing_windows_%s" % MODE
        with e2e.WindowManagerSession(CLIENT, SERVER, OUT, name, operator=OPERATOR, probe=PROBE, mode=MODE) as s:
            s.wait_window(timeout=120)
            code = s.wait_code(120)
            cw.wait_windows(s.display, lambda w: cw.named(w, ap.CONNECTION_DIALOG), 120, "the connection dialog")
            for row in ROWS:
                try:
                    code = row(s, checks, code)
                except AssertionError as e:  # a bounded wait of the row's that ran out
                    s.screenshot("%s_failed" % row.__name__)
                    checks.check(False, "%s: %s (%s_%s_failed.png)" % (row.__name__, e, s.name, row.__name__))
                    break
            checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    finally:
        shutil.rmtree(opener, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
