#!/usr/bin/python3
"""Another process's flock on a named mutex's lock file fails while we hold it."""
import errno
import fcntl
import os
import stat
import subprocess
import sys

helper = sys.argv[1]
name = "kovu_interop_%d" % os.getpid()
path = "/tmp/.vuri_mtx/mt_" + name

proc = subprocess.Popen([helper, "lock", name], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
try:
    line = proc.stdout.readline()
    assert line == b"locked\n", "helper said %r" % line
    mode = stat.S_IMODE(os.lstat(path).st_mode)
    assert mode == 0o777, "lock file mode %o, expected 777" % mode
    folder_mode = os.lstat("/tmp/.vuri_mtx").st_mode
    assert folder_mode & stat.S_ISVTX, "mutex folder is not sticky"
    fd = os.open(path, os.O_RDONLY)
    try:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            raise AssertionError("flock succeeded while the mutex was held")
        except BlockingIOError as e:
            assert e.errno in (errno.EAGAIN, errno.EWOULDBLOCK)
        proc.stdin.close()
        assert proc.wait(timeout=30) == 0, "helper failed"
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)  # free once released
    finally:
        os.close(fd)
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()
    # The lock file and its abandonment semaphore ("/vuri_" + name).
    for leftover in (path, "/dev/shm/sem.vuri_" + name):
        try:
            os.unlink(leftover)
        except FileNotFoundError:
            pass
print("ok")
