#!/usr/bin/env python3
"""The user says no: a click on the consent box's refuse button, and then a
request left unanswered until its two-minute countdown runs out. Each time
the operator is told (its session stops without connecting) and the client
registers again with a new code, which the next operator joins.

usage: consent_refused_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT = sys.argv[1:6]
COUNTDOWN_SECONDS = 121  # from 120 down to below zero, one tick a second


def refused(s, operator, what, timeout):
    operator.process.wait_line(operator.refused, timeout)
    operator.process.proc.wait(timeout=20)
    return operator.process.count(operator.connected) == 0


def main():
    checks = e2e.Checks()
    with e2e.Session(CLIENT, SERVER, OUT, "consent_refused", operator=OPERATOR, probe=PROBE) as s:
        s.wait_window()
        first = s.wait_code()

        # A click on the refuse button.
        known = len(s.codes())
        operator = session_checks.CppOperator(s, first, None, label="refused_operator")
        _, refuse = session_checks.consent(s, "refuse_asked")
        s.click(*refuse)
        checks.check(refused(s, operator, "refusal", 30), "a refusal stops the operator without a session")
        checks.check(operator.process.proc.returncode == 1, "the refused operator ends with 1 (%s)" %
                     operator.process.proc.returncode)
        second = s.wait_code(30, known)
        checks.check(second != first, "after a refusal the client registers with a new code")
        s.wait_screen(lambda im: e2e.consent_buttons(im) is None, 10, "the consent box closing", name="refused")

        # A request nobody answers.
        # The countdown starts between the request and the moment the box is
        # seen on a screenshot, which on a loaded machine may be many seconds
        # later: its length lies between the time since the box was seen and
        # the time since the request, and that range must meet the expected one.
        known = len(s.codes())
        requested = time.monotonic()
        operator = session_checks.CppOperator(s, second, None, label="unanswered_operator",
                                              timeout_s=COUNTDOWN_SECONDS + 60)
        session_checks.consent(s, "unanswered_asked")
        seen = time.monotonic()
        operator.process.wait_line(operator.refused, COUNTDOWN_SECONDS + 30)
        ended = time.monotonic()
        checks.check(refused(s, operator, "countdown's end", 10),
                     "an unanswered request stops the operator without a session")
        longest, shortest = ended - requested, ended - seen
        print("the unanswered request ended %.1f s after it was sent, %.1f s after the box was seen" %
              (longest, shortest), flush=True)
        checks.check(longest >= COUNTDOWN_SECONDS - 5 and shortest <= COUNTDOWN_SECONDS + 15,
                     "it ends when the countdown runs out (%.1f s after the request, %.1f s after the box)" %
                     (longest, shortest))
        third = s.wait_code(30, known)
        checks.check(third not in (first, second), "after the countdown the client registers with a new code")

        # The new code works.
        operator = session_checks.join_and_permit(s, session_checks.CppOperator, third, label="third_operator")
        checks.check(True, "an operator joins the newest code and connects")
        operator.quit()
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
