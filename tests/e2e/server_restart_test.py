#!/usr/bin/env python3
"""The signaling server dies in the middle of a connected session and comes
back on the same address: the client notices, registers again at the new
server within its reconnect delay, and a new operator joins the new code,
connects and receives the stream.

usage: server_restart_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT = sys.argv[1:6]
RECONNECT_SECONDS = 5


def main():
    checks = e2e.Checks()
    with e2e.Session(CLIENT, SERVER, OUT, "server_restart", operator=OPERATOR, probe=PROBE) as s:
        s.wait_window()
        first = s.wait_code()
        operator = session_checks.join_and_permit(s, session_checks.CppOperator, first, label="first_operator")
        operator.select_display(0)
        operator.process.wait_line(operator.packet, 10)
        checks.check(True, "the first operator is connected and streams")

        port = s.port
        known = len(s.codes())
        s.kill_server()
        killed = time.monotonic()
        operator.process.stop()  # its signaling is gone too; it plays no further part
        # The server comes back after the client has seen it gone.
        time.sleep(1.0)
        s.start_server(port)
        checks.check(s.port == port, "the server is back on the same port")
        second = s.wait_code(RECONNECT_SECONDS * 3 + 10, known)
        took = time.monotonic() - killed
        print("registered again %.1f s after the server died" % took, flush=True)
        checks.check(second != first, "the client registers again with a new code")
        checks.check(took <= RECONNECT_SECONDS * 3, "within a few reconnect delays (%.1f s)" % took)

        packets = s.scratch("after_restart.h264")
        operator = session_checks.join_and_permit(s, session_checks.CppOperator, second, packets,
                                                  label="second_operator")
        checks.check(True, "a new operator joins the new code and connects")
        s.screenshot("reconnected")
        operator.select_display(0)
        session_checks.check_step(checks, "the new operator receives the stream",
                                  lambda: operator.process.wait_line(operator.packet, 10))
        frames = e2e.wait_until(lambda: len(e2e.decode_h264(packets)) >= 5 and e2e.decode_h264(packets), 10,
                                "five decoded frames")
        checks.check({f.size for f in frames} == {(e2e.MAIN[2], e2e.MAIN[3])},
                     "its frames have display 0's size")
        operator.quit()
        checks.check(s.client_ran_cleanly(), "the client is still running, without a sanitizer report")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
