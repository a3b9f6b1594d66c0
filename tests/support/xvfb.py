"""A private Xvfb server for one test.

The server picks a free display number itself (-displayfd), so tests that run
at the same time never race for a number; it is stopped by its own process.
Every server runs with -noreset: without it the server resets each time its
last client leaves and drops a client that connected in the same moment, which
a test polling with xdotool while the program under test starts can hit.
"""
import os
import select
import subprocess
import sys
import tempfile
import time


def start_xvfb(geometry="1280x1024x24", timeout=10, extra_args=(), attempts=3):
    """Starts Xvfb; returns (process, display name such as ":5") once a client
    can open that display. `extra_args` go to the server as they are, after
    -noreset (which also keeps monitors set up with xrandr after the last
    client leaves). A server that ends before it chose a display (seen
    once when several tests started servers at the same moment), or whose
    display no client can open, is replaced, up to `attempts` times; the error
    then tells what went wrong with the last one."""
    args = ["-noreset", *extra_args]
    for attempt in range(attempts):
        try:
            return _start_once(geometry, timeout, args)
        except XvfbEnded as e:
            if attempt + 1 == attempts:
                raise
            print("start_xvfb: %s; starting another server" % e, file=sys.stderr, flush=True)


class XvfbEnded(RuntimeError):
    pass


def _start_once(geometry, timeout, extra_args):
    read_end, write_end = os.pipe()
    # The server's messages go to a file, not a pipe nobody reads while it runs.
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", geometry, "-nolisten", "tcp", *extra_args],
                            stdout=subprocess.DEVNULL, stderr=log, pass_fds=(write_end,))
    os.close(write_end)
    try:
        text = b""
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], timeout)
            if not ready:
                raise RuntimeError("Xvfb did not start in time")
            chunk = os.read(read_end, 64)
            if not chunk:
                proc.wait()
                log.seek(0)
                said = log.read().decode(errors="replace").strip().splitlines()[-3:]
                raise XvfbEnded("Xvfb ended before it chose a display (status %s): %s" % (proc.returncode, " | ".join(said)))
            text += chunk
        display = ":" + text.decode().strip()
        _check_reachable(proc, display, timeout)
        return proc, display
    except Exception:
        proc.kill()
        proc.wait()
        raise
    finally:
        os.close(read_end)
        log.close()


def _check_reachable(proc, display, timeout):
    """A client must be able to open the display the server reported before
    a test uses it (a full connection, not only the socket)."""
    deadline = time.monotonic() + timeout
    while True:
        result = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
        if result.returncode == 0:
            return
        if proc.poll() is not None or time.monotonic() > deadline:
            raise XvfbEnded("Xvfb reported %s but a client could not open it (server %s): %s" %
                            (display, "ended" if proc.poll() is not None else "running",
                             result.stderr.decode(errors="replace").strip()))
        time.sleep(0.1)


def stop_xvfb(proc):
    """Stops a server made by start_xvfb, by its own process."""
    stop_process(proc)


def stop_process(proc):
    """Ends a process the test started, by its own pid: terminate, then kill
    after 10 s."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
