#!/usr/bin/env python3
"""A whole session of the real client with tools/operator: the operator joins
by the code the client registered, the consent box appears (screenshot) and a
click on its permit button connects; the operator selects display 0 and
FFmpeg's decoder (PyAV) reads at least 20 frames of that display's size from
what arrived within 3 s; a square moved on the screen shows at its new place
in the last frames; a mouse message moves the X pointer and a click reaches a
test window; typed keys arrive in it; the cursor shape arrives.

usage: operator_session_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_checks  # noqa: E402

if __name__ == "__main__":
    sys.exit(session_checks.run_whole_session("operator_session", session_checks.CppOperator))
