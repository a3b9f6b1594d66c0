"""Steps of the tests of windows that the client shows under the person's
hand (appearing_windows_test.py): the events in the client's log (read with
client_log.py); a session with an operator that offers and pastes files; a press
held while the copy's dialog comes up; and the proof that an act of the
person raised nothing in the client.

The client's log gives each line the machine's wall-clock time of day (to the
millisecond); the test's own times (time.time()) are compared with it on that
clock. The client's logic runs the events its threads raise one at a time,
in the order they were raised (the log's "RECEIVED EVENT" lines): an event
that the interface raised before a later one reaches the logic is in the log
before it."""
import os
import re
import subprocess
import time

import e2e_harness as e2e
import client_windows as cw
import transfer_steps as steps
from client_log import TAKEN, VERDICT, after, day_seconds, log_mark, logged_timed, region, xdotool

CONNECTION_DIALOG = "Фархэнд"
TRANSFER = "Передача файлов"
DISCONNECT_QUESTION = "Подтверждение отключения"
# The copy dialog's questions' title; the overwrite question is one of them.
COPY_QUESTION = "Подтверждение"
# What the client logs as it shows a window that it opens on its own.
CAME_UP = re.compile(r"A window of the client comes up without taking the keyboard focus")
# Events in the client's log.
OFFERED = re.compile(r"RECEIVED EVENT: .*::NotifyGetRemoteFiles$")
DISCONNECT_CLICKED = re.compile(r"RECEIVED EVENT: .*::DisconnectButtonClickedEvent$")
DISCONNECT_YES = re.compile(r"RECEIVED EVENT: .*::DisconectDecision<true>$")
OVERWRITE_ASKED = re.compile(r"RECEIVED EVENT: .*::RequestOverwriteFiles$")
OVERWRITE_DECISION = re.compile(r"RECEIVED EVENT: .*::OverwriteFilesDecision<(true|false)>$")
# The client has ended a copy and takes a new paste as a batch of its own.
RESET_RECEIVING = re.compile(r"Reset receiving$")
# The client's cancel that ends a copy (every file arrived, or it was refused).
CANCEL_RECEIVING = 2
# New pictures of a window the client keeps drawing anew (a running copy's
# dialog) that prove its frames have read an act that went out before the
# first of them was taken: the frame that drew the first may have begun
# before the act reached the client.
FRAMES_AFTER_ACT = 4
# Where a person clicks a question to read it: its text, below the title bar.
TEXT_DY = 70


# ------------------------------------------------------------ the client's log
EVENT = re.compile(r"RECEIVED EVENT: (.*)$")


def events_since(s, mark):
    """The names (without their namespaces) of the events the client's logic
    ran after `mark`, in order."""
    return [re.sub(r"^(?:[\w() ]+::)+", "", EVENT.search(text).group(1)) for _, text in logged_timed(s, mark, EVENT)]


def first_since(s, mark, regex):
    found = logged_timed(s, mark, regex)
    return found[0] if found else None


# ------------------------------------------------------------ acts
def mapped(s, title):
    """Whether a window called `title` is mapped (one query of the X server)."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], env=s.x_env(),
                            capture_output=True, text=True, timeout=20)
    return bool(result.stdout.split())


def window(s, title):
    """(id, x, y, width, height) of the client's visible window called `title`, or None."""
    return cw.named(cw.visible_windows(s.display), title)


def buttons(s, title, what, shot=None):
    """((first button), (second button)) of the question window called
    `title` where a fresh screenshot shows them within it."""
    def found(image):
        box = window(s, title)
        return box and e2e.consent_buttons(image, region(box[1:]))
    return s.wait_screen(found, 60, "the buttons of %s" % what, name=shot)


# ------------------------------------------------------------ the session
class Operator:
    """tools/operator in a session with the person's permission: its
    process, and how many times the client had registered before it
    asked (the next code comes after that)."""

    def __init__(self, s, code, label):
        cw.wait_quiet()
        self.known = len(s.codes())
        self.process = steps.permitted_operator(s, code, s.scratch(label + "-received"), label=label, timeout_s=900)
        self.session = s

    def offer(self, path):
        """Offers the file `path`; returns once the client has it on offer
        (its log), ready for the paste that fetches it."""
        s = self.session
        mark = log_mark(s)
        self.process.send("offer-files " + path)
        e2e.wait_until(lambda: logged_timed(s, mark, OFFERED), 60, "the client's word that %s is on offer" % path,
                       poll=0.01)

    def paste(self):
        steps.paste_shortcut(self.process)

    def copy(self, source, what):
        """Offers and pastes `source`, a file the person does not have; returns
        once the client has it whole and its copy's dialog has gone again."""
        self.offer(source)
        mark = self.process.mark()
        self.paste()
        self.process.wait_line("^FILECOPY %d$" % CANCEL_RECEIVING, 120, mark)
        cw.wait_windows(self.session.display, lambda w: cw.named(w, TRANSFER) is None, 60,
                        "the copy's dialog gone after %s" % what)

    def end(self):
        """Ends the session however the row left it: the operator goes away
        (unless it has already); returns the client's next code once no
        question stands."""
        s = self.session
        if self.process.proc.poll() is None:
            self.process.send("quit")
        code = s.wait_code(240, self.known)
        cw.wait_windows(s.display, lambda w: not any(t.startswith(COPY_QUESTION) for t, *_ in w.values()), 60,
                        "no question standing after the session")
        return code


def sparse_file(s, name, size):
    """A file of `size` zero bytes in the session's folder that costs no disk."""
    path = s.scratch(name)
    steps.write_file(path, b"")
    os.truncate(path, size)
    return path


# ------------------------------------------------------------ a held press
class Hold:
    """What came of a press held while the copy's dialog came up: the
    client's word on the press, and the times (the test's clock) of the
    press, of the paste, of the dialog seen mapped and of the release, with
    the client's log's time of the dialog coming up."""
    word = None
    down = paste = seen = up = None
    came_up = None
    over_button = False

    def taken(self):
        return bool(self.word and TAKEN.search(self.word))

    def in_hold(self):
        """Whether the dialog came up while the button was down, as the test saw it."""
        return self.seen is not None and self.down <= self.seen <= self.up

    def describe(self):
        if not self.taken():
            return "the client did not take the press (%s)" % (self.word or "it said nothing of it")
        if self.seen is None:
            return "the copy's dialog did not come up while the button was down"
        said = ("the client's log has it come up %.3f s after the press went out" %
                after(self.came_up, day_seconds(self.down)) if self.came_up is not None
                else "the client's log does not say when it came up")
        return ("the copy's dialog came up while the button was down: the paste went out %.3f s after the press, "
                "%s; the test saw it mapped %.3f s after the press and let go %.3f s after the press (times from "
                "just before the press went out)" % (self.paste - self.down, said, self.seen - self.down,
                                                     self.up - self.down))


def hold_while_copy_appears(s, at, operator):
    """The person presses the left button at `at` once the window there has
    been read (client_windows.settle) and holds it; once the client's log
    gives its word on the press, the operator pastes the file it offers, and
    the button comes up where it went down as soon as the test sees the
    copy's dialog mapped (no later than 60 s). Returns a Hold."""
    hold = Hold()
    cw.settle(s.display, *at)
    xdotool(s, "mousemove", *at)
    mark = log_mark(s)
    hold.down = time.time()
    xdotool(s, "mousedown", 1)
    try:
        said = e2e.wait_until(lambda: logged_timed(s, mark, VERDICT), 60, "the client's word on the press",
                              poll=0.005)
        hold.word = said[0][1]
        if not hold.taken():
            return hold
        hold.paste = time.time()
        operator.paste()
        e2e.wait_until(lambda: mapped(s, TRANSFER), 60, "the copy's dialog while the button is down", poll=0.005)
        hold.seen = time.time()
    finally:
        hold.up = time.time()
        xdotool(s, "mouseup", 1)
        cw.acted()
    came = first_since(s, mark, CAME_UP)
    hold.came_up = came[0] if came else None
    box = window(s, TRANSFER)
    hold.over_button = bool(box) and box[1] <= at[0] < box[1] + box[3] and box[2] <= at[1] < box[2] + box[4]
    return hold


# ------------------------------------------------------------ what an act raised
def raised(s, operator, mark, regex, watched, what):
    """Whether an act of the person that went out before this is called
    raised the event `regex` in the client (its log from `mark` on): True as
    soon as the log shows it; False once it provably never will: the
    window `watched()` gives ((id, x, y, w, h) or None; a running copy's
    dialog, which the client draws anew as the file grows) was drawn anew
    FRAMES_AFTER_ACT times since, so the client's interface has read the
    act, and then a file the operator offers reached the client's logic
    without the event before it (what the interface raised for the act
    came first)."""
    seen = {"last": None, "new": 0}

    def look():
        if logged_timed(s, mark, regex):
            return "raised"
        box = watched()
        if box is None:
            return None
        picture = s.grab().crop(region(box[1:])).tobytes()
        if seen["last"] is not None and picture != seen["last"]:
            seen["new"] += 1
        seen["last"] = picture
        return "drawn" if seen["new"] >= FRAMES_AFTER_ACT else None

    if e2e.wait_until(look, 120, "%s, or the copy's dialog drawn anew %d times" % (what, FRAMES_AFTER_ACT),
                      poll=0.1) == "raised":
        return True
    return bool(before_offer(s, operator, mark, regex))


def before_offer(s, operator, mark, regex):
    """[(day seconds, text)] of the events `regex` that reached the client's
    logic (its log from `mark` on) before a file that the operator offers
    now: all that the client's interface raised up to now."""
    marker = s.scratch("marker.txt")
    if not os.path.exists(marker):
        steps.write_file(marker, b"marker\n")
    before = log_mark(s)
    operator.offer(marker)
    found = logged_timed(s, mark, regex, end=before)
    for when, text in logged_timed(s, before, re.compile("%s|%s" % (regex.pattern, OFFERED.pattern))):
        if OFFERED.search(text):
            break
        found.append((when, text))
    return found
