#!/usr/bin/env python3
"""`make run` as a new user meets it: scripts/run-client, with a signaling
server already answering at the configured address, starts the client and
prints its connection code the way the client's window shows it ("12 34 56 78
9"); the code is the nine-digit one the client registered with, and the
operator joins by it as printed, spaces and all.

usage: run_client_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT = sys.argv[1:6]
RUN_CLIENT = os.path.join(e2e.ROOT, "scripts", "run-client")


class RunClientSession(e2e.Session):
    """The session's client started through scripts/run-client."""

    def start_client(self):
        env = self.client_env()
        # The script expects the release build's layout; the tests' build has the same one.
        env["FH_BUILD_DIR"] = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(CLIENT))))
        self.client = e2e.Process("run-client", [RUN_CLIENT], env=env,
                                  log_path=os.path.join(self.out_dir, "%s_run_client.log" % self.name))


def main():
    checks = e2e.Checks()
    with RunClientSession(CLIENT, SERVER, OUT, "run_client", operator=OPERATOR, probe=PROBE) as s:
        s.client.wait_line(r"^run-client: a signaling server answers", 30)
        printed = s.client.wait_line(r"^run-client: connection code (.*)$", 60).group(1)
        code = s.wait_code()
        checks.check(re.fullmatch(r"[1-9][0-9]{8}", code) is not None, "a nine-digit code (%s)" % code)
        checks.check(printed == e2e.shown_code(code),
                     "run-client prints the code as the window shows it (%r for %s)" % (printed, code))
        checks.check(re.fullmatch(r"\d\d \d\d \d\d \d\d \d", printed) is not None, "four pairs and a digit")
        s.wait_screen(lambda im: len(im.getcolors(1 << 16) or []) > 8, 30, "the client's window", name="waiting")
        operator = session_checks.join_and_permit(s, session_checks.CppOperator, printed, label="operator")
        checks.check(True, "the operator joins by the printed code")
        operator.quit()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
