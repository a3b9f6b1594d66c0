#!/usr/bin/env python3
"""The whole session of operator_session_test.py with the aiortc operator (an
independent peer on aiortc, its own wire forms) in place of tools/operator.

usage: aiortc_session_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_checks  # noqa: E402

if __name__ == "__main__":
    sys.exit(session_checks.run_whole_session("aiortc_session", session_checks.AiortcOperator))
