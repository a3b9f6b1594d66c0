#!/usr/bin/env python3
"""An operator that the person permitted goes away in the middle of the
set-up: tools/operator stops as the client's offer reaches it, before it
answers, and is then killed. The client ends the attempt within its set-up
bound (30 s from the permission) and shows a new code; a second operator
asks with that code, is permitted, connects and receives the stream.

usage: operator_gone_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402

SET_UP_BOUND = 30.0
# What the client may take beyond the bound to show the new code: its logic
# thread's turn and the registration's round trip, on a loaded machine.
SLACK = 15.0


def main():
    e2e.reexec_in_loopback_namespace()
    client, server, operator, probe, out = sys.argv[1:6]
    checks = e2e.Checks()
    with e2e.Session(client, server, out, "operator_gone", operator=operator, probe=probe) as s:
        s.wait_window()
        code = s.wait_code()
        s.wait_screen(lambda im: len(im.getcolors(1 << 16) or []) > 8, 30, "the client's window")

        first = s.start_operator(code, commands=["--stop-at-offer"], label="first_operator")
        permit, _ = session_checks.consent(s, "consent")
        s.click(*permit)
        permitted = time.monotonic()
        first.wait_line("^OFFER$", 30)
        # The stopped operator takes what the client relays after its offer
        # into its socket; then it dies without a word to anyone.
        time.sleep(1.0)
        try:
            os.killpg(first.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        first.stop()
        checks.check(first.count("^CONNECTED$") == 0, "the first operator never connected")

        new_code = s.wait_code(timeout=SET_UP_BOUND + SLACK, known=1)
        elapsed = time.monotonic() - permitted
        print("a new code %.1f s after the permission" % elapsed, flush=True)
        checks.check(new_code != code, "the client shows a new code (%s, was %s)" % (new_code, code))
        checks.check(elapsed <= SET_UP_BOUND + SLACK,
                     "the new code came within the set-up bound (%.1f s after the permission)" % elapsed)
        log = s.client_log()
        checks.check("of the user's permission: ending the attempt" in log or "SIGNALING RELAY FAILED" in log,
                     "the client logged why it ended the attempt")
        checks.check("refused the registration" not in log, "no registration was taken for refused")

        packets = s.scratch("packets.h264")
        second = session_checks.join_and_permit(s, session_checks.CppOperator, e2e.shown_code(new_code), packets,
                                                "second_consent", label="second_operator")
        checks.check(True, "a second operator asking with the new code is asked about and connects")
        mark = second.process.mark()
        second.select_display(0)
        session_checks.check_step(checks, "the second operator receives the stream",
                                  lambda: second.process.wait_line(second.packet, 20, mark))
        second.quit()
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
