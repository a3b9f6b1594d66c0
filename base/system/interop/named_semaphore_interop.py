#!/usr/bin/python3
"""A byte that Python writes into a named semaphore's FIFO is a unit our TryWait takes."""
import errno
import fcntl
import os
import stat
import subprocess
import sys

helper = sys.argv[1]
name = "kovu_interop_sem_%d" % os.getpid()
fifo = "/tmp/.vuri_sem/" + name

proc = subprocess.Popen([helper, "semaphore", name], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
try:
    assert proc.stdout.readline() == b"ready\n", "helper did not start"
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode), "no FIFO at " + fifo
    assert stat.S_IMODE(os.lstat(fifo).st_mode) == 0o666, "FIFO mode is not 666"
    assert os.lstat("/tmp/.vuri_sem").st_mode & stat.S_ISVTX, "semaphore folder is not sticky"

    # The holder keeps a shared lock on the lock file: an exclusive one fails.
    lock = os.open(fifo + ".lock", os.O_RDONLY)
    try:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            raise AssertionError("exclusive flock succeeded on a live semaphore")
        except BlockingIOError as e:
            assert e.errno in (errno.EAGAIN, errno.EWOULDBLOCK)
    finally:
        os.close(lock)

    def ask():
        proc.stdin.write(b"?\n")
        proc.stdin.flush()
        return proc.stdout.readline()

    assert ask() == b"empty\n", "a unit appeared from nowhere"
    fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    try:
        os.write(fd, b"\0")
    finally:
        os.close(fd)
    assert ask() == b"taken\n", "TryWait did not take the unit Python wrote"
    assert ask() == b"empty\n", "one byte gave two units"
    proc.stdin.close()
    assert proc.wait(timeout=30) == 0, "helper failed"
    assert not os.path.exists(fifo), "the last user left its FIFO"
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()
print("ok")
