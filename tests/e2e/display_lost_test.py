#!/usr/bin/env python3
"""A connection of the client to the X server breaks under it. For each row
of the table (the connection dialog alone, the consent box shown to an
operator's request, a session with the screen streaming to an operator) and
each way the loss arrives (the X server killed while the client runs, or
while it is stopped so that all its threads meet the loss at once; or the
server staying while another client kills the connection that holds the
dialog's window, as `xdotool windowkill` does) a fresh session is set up and
the loss brought about. The client ends by itself, by no signal, with its own
status for a lost display, with no sanitizer report; its log's last lines say
which connection broke and Xlib's reason, and that the session's network was
closed (within the client's bound), never that it did not close; the
signaling server sees the client's connection close; in a session the
operator learns that the session ended.

usage: display_lost_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
from waits import generous  # noqa: E402  (tests/support/waits.py)

# The client's exit status when its display went away
# (app/far-hand-client/implementation/app/display_lost.h).
DISPLAY_LOST_STATUS = 3
# The client's words for it, on the last lines of its log.
DISPLAY_LOST_LINE = "DISPLAY LOST"
# Its first line: which connection broke, on which thread, and Xlib's reason.
LOSS_LINE = re.compile(r'DISPLAY LOST: the connection to the X server "[^"]*" broke on thread "[^"]*" '
                       r'\(Xlib: (?P<reason>[^)]*(?:\([^)]*\))?)\)\. The client ends the session and then itself')
# Xlib's reason for a connection whose other end the server closed: the
# server ended, or a client killed the connection while the server stays.
ENDED_BY_THE_SERVER = "explicit kill or server shutdown"
# What the client logs once it has closed the session's network, and what it
# logs when the network did not close within its bound.
NETWORK_CLOSED_LINE = "DISPLAY LOST: the session's network is closed"
NETWORK_NOT_CLOSED = "the session's network did not close"
# How many of the log's last lines may follow it: what other threads still
# wrote while the client ended.
LAST_LINES = 40
# Whatever reports a sanitizer prints.
SANITIZER_WORDS = ("Sanitizer", "runtime error:")


def show_dialog(s):
    """The connection dialog, registered, alone on the screen; returns the code."""
    s.wait_window()
    code = s.wait_code()
    s.wait_screen(lambda im: len(im.getcolors(1 << 16) or []) > 8, 30, "the client's window")
    return code


def dialog_row(s):
    show_dialog(s)
    return None


def consent_row(s):
    """An operator asks; the consent box stands open when the display goes."""
    code = show_dialog(s)
    operator = session_checks.CppOperator(s, e2e.shown_code(code), None, timeout_s=600)
    session_checks.consent(s, "consent")
    return operator


def session_row(s):
    """The person permitted the operator, whose display 0 is streaming."""
    code = show_dialog(s)
    operator = session_checks.join_and_permit(s, session_checks.CppOperator, e2e.shown_code(code),
                                              s.scratch("packets.h264"), "consent")
    mark = operator.process.mark()
    operator.select_display(0)
    operator.process.wait_line(operator.packet, 20, mark)
    # Still streaming: packets keep coming after the first one.
    operator.process.wait_line(operator.packet, 20, operator.process.mark())
    return operator


# (name, what the client shows when the display goes, whether an operator's
# session runs)
ROWS = [
    ("dialog", dialog_row, False),
    ("consent", consent_row, False),
    ("session", session_row, True),
]
# How the loss reaches the client: the X server killed as the client runs,
# its threads meeting the loss one after another as each next talks to the
# server; or all at once, the client stopped (SIGSTOP) while the server ends
# and continued once it has, so that which of its threads meets the loss
# first is left to the scheduler; or the server staying while `xdotool
# windowkill` on the dialog closes the connection that holds the window (the
# toolkit's, which the interface thread reads) and no other.
ARRIVALS = ["running", "stopped", "windowkill"]


def ending_words(lines):
    """What the log's lines of the ending say, from "DISPLAY LOST" on."""
    return [line[line.index(DISPLAY_LOST_LINE):][:240] for line in lines if DISPLAY_LOST_LINE in line]


def break_connection(s, arrival):
    if arrival == "windowkill":
        subprocess.run(["xdotool", "windowkill", s.wait_window()], env=s.x_env(), check=True, timeout=10)
        return
    stopped = arrival == "stopped"
    if stopped:
        os.kill(s.client.proc.pid, signal.SIGSTOP)
    s.xvfb.send_signal(signal.SIGKILL)
    s.xvfb.wait()
    if stopped:
        os.kill(s.client.proc.pid, signal.SIGCONT)


def lose_display(s, checks, name, with_session, operator, arrival):
    code = s.codes()[-1]
    server_mark = s.server.mark()
    operator_mark = operator.process.mark() if operator else 0
    killed = time.monotonic()
    break_connection(s, arrival)

    client = s.client.proc
    try:
        client.wait(timeout=generous(30))
    except subprocess.TimeoutExpired:
        pass
    status = client.poll()
    print("%s: the client ended with status %s, %.1f s after its connection broke" %
          (name, status, time.monotonic() - killed), flush=True)
    checks.check(status is not None, "%s: the client ends by itself once its display went away" % name)
    if status is None:
        return
    checks.check(status >= 0, "%s: the client ends by no signal (status %s)" % (name, status))
    checks.check(status == DISPLAY_LOST_STATUS,
                 "%s: the client's status is its own for a lost display, %d (%s)" %
                 (name, DISPLAY_LOST_STATUS, status))
    # Everything the client wrote has been read once its reader is stopped.
    s.client.stop()
    reports = [line for line in s.client.lines if any(word in line for word in SANITIZER_WORDS)]
    checks.check(not reports, "%s: no sanitizer report in the client's output%s" %
                 (name, "" if not reports else ": " + " | ".join(reports[:5])))

    lines = [line for line in s.client_log().splitlines() if line.strip()]
    last = lines[-LAST_LINES:]
    said = [line for line in last if DISPLAY_LOST_LINE in line]
    checks.check(bool(said), "%s: the client's log's last lines say that the display went away%s" %
                 (name, "" if said else " (last: %s)" % " | ".join(line[-160:] for line in lines[-3:])))
    checks.check(any("status %d" % DISPLAY_LOST_STATUS in line for line in said),
                 "%s: and with which status the client ends" % name)
    # The whole log holds one ending: its lines may lie further back than
    # the last ones when other threads wrote much while the client ended.
    loss = [m for m in (LOSS_LINE.search(line) for line in lines) if m]
    reason = loss[0].group("reason") if loss else None
    checks.check(bool(loss), "%s: the log says which connection broke and Xlib's reason%s" %
                 (name, "" if loss else " (said: %s)" % " | ".join(ending_words(lines)[:3])))
    if arrival == "windowkill":
        # The server stays: nothing but the killed connection broke, which
        # the server closed.
        checks.check(reason == ENDED_BY_THE_SERVER, "%s: Xlib's reason is \"%s\" (%s)" %
                     (name, ENDED_BY_THE_SERVER, reason))
    closed = [line for line in lines if NETWORK_CLOSED_LINE in line]
    not_closed = [line for line in lines if NETWORK_NOT_CLOSED in line]
    checks.check(bool(closed) and not not_closed,
                 "%s: the client closed the session's network before it ended%s" %
                 (name, "" if closed and not not_closed else " (said: %s)" % " | ".join(ending_words(lines)[-3:])))

    session_checks.check_step(checks, "%s: the signaling server sees the client's connection close" % name,
                              lambda: s.server.wait_line("^CLOSE %s$" % re.escape(code), 30, server_mark))
    if with_session:
        session_checks.check_step(checks, "%s: the operator learns that the session ended" % name,
                                  lambda: operator.process.wait_line(session_checks.CppOperator.refused, 30,
                                                                     operator_mark))
        print("%s: the operator learned it %.1f s after the connection broke" % (name, time.monotonic() - killed),
              flush=True)


def main():
    e2e.reexec_in_loopback_namespace()
    client, server, operator, probe, out = sys.argv[1:6]
    checks = e2e.Checks()
    for row, show, with_session in ROWS:
        for arrival in ARRIVALS:
            name = "%s_%s" % (row, arrival)
            print("--- %s" % name, flush=True)
            with e2e.Session(client, server, out, "display_lost_%s" % name, operator=operator, probe=probe) as s:
                try:
                    shown = show(s)
                except AssertionError as e:
                    checks.check(False, "%s: set-up: %s" % (name, e))
                    continue
                lose_display(s, checks, name, with_session, shown, arrival)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
