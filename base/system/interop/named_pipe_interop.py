#!/usr/bin/python3
"""A Python child talks to our process over the named pipes of a launch.

Run with the helper's path: the helper starts this script again in named-pipe
mode (the child side below), sends one line and prints the answer and the
child's exit code.
"""
import os
import stat
import subprocess
import sys

FOLDER = "/tmp/.vuri_pipe/"


def child(argv):
    in_name = argv[argv.index("--pipe_in_name") + 1]
    out_name = argv[argv.index("--pipe_out_name") + 1]
    for name in (in_name, out_name):
        st = os.lstat(FOLDER + name)
        assert stat.S_ISFIFO(st.st_mode), "%s is not a FIFO" % name
    # The parent connects its write end first, then its read end.
    with open(FOLDER + in_name, "rb") as incoming, open(FOLDER + out_name, "wb") as outgoing:
        line = incoming.readline()
        outgoing.write(b"python heard: " + line)
    return 7


def main():
    if "--pipe_in_name" in sys.argv:
        return child(sys.argv)
    helper = sys.argv[1]
    out = subprocess.run([helper, "pipes", sys.executable, os.path.abspath(__file__)],
                         stdout=subprocess.PIPE, timeout=60, check=True).stdout
    expected = b"python heard: ping from kovu\n7\n"
    assert out == expected, "helper printed %r, expected %r" % (out, expected)
    print("ok")
    return 0


sys.exit(main())
