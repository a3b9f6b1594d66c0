"""Another program's window beside the file copy dialog: the e2e tests' probe
(tests/e2e/x_session_probe.cpp), its output lines collected, and the window
manager the dialog tests start, ready before any window comes up.

A set-up step that fails raises client_windows.WaitError with what it saw:
the probe's output so far, the X server's windows and a screenshot.
"""
import os
import subprocess
import time

import client_windows as cw
import xvfb as xvfb_server
from dialog_screens import Output
from waits import generous

NAME = "x_session_probe"


def start_manager(display, mode, log_path):
    """Starts the window manager of `mode` (client_windows.WINDOW_MANAGERS)
    and the compositing manager beside it, if any; returns their processes
    once the manager handles a window's map (xvfb.wait_window_manager) and
    the compositing manager owns its selection."""
    env = dict(os.environ, DISPLAY=display)
    manager = cw.WINDOW_MANAGERS[mode]
    log = open(log_path, "w")
    # metacity keeps its settings in memory: no settings service runs here.
    started = [subprocess.Popen(manager, env=dict(env, GSETTINGS_BACKEND="memory"), stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)]
    log.close()
    try:
        ready(display, started[0])
        compositor = cw.COMPOSITORS.get(mode)
        if compositor:
            started.append(subprocess.Popen(compositor, env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, start_new_session=True))
            deadline = time.monotonic() + generous(60)
            while not cw.selection_owner(display, cw.COMPOSITOR_SELECTION):
                if started[-1].poll() is not None or time.monotonic() > deadline:
                    raise cw.WaitError("%s does not own %s (%s)" % (
                        compositor[0], cw.COMPOSITOR_SELECTION,
                        "ended with exit %s" % started[-1].returncode if started[-1].poll() is not None
                        else "running"))
                time.sleep(0.1)
    except BaseException:
        for proc in started:
            proc.kill()
            proc.wait()
        raise
    return started


def ready(display, manager):
    """Waits until the window manager `manager` (its process) handles a
    window's map (xvfb.wait_window_manager)."""
    try:
        xvfb_server.wait_window_manager(display, manager)
    except xvfb_server.WaitError as e:
        raise cw.WaitError(str(e))


class Other:
    """The probe over `rect` (x, y, width, height): an ordinary program's
    window that a window manager places and focuses (`managed`), or one above
    every managed window. Up once it says READY (on the screen, drawn, with
    the focus); `shot` is where a screenshot goes when it does not come."""

    def __init__(self, probe, display, rect, managed, shot):
        env = dict(os.environ, DISPLAY=display)
        self.display = display
        self.proc = subprocess.Popen([probe] + [str(v) for v in rect] + (["managed"] if managed else []), env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = Output(self.proc)
        deadline = time.monotonic() + generous(60)
        while "READY" not in self.output.lines:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.output.thread.join(timeout=5)
                raise cw.WaitError("the other program's window (%s) did not come up within %.0f s: %s; its output: "
                                   "%s\n%s" % (NAME, generous(60), "the probe ended with exit %s" % self.proc.returncode
                                               if self.proc.poll() is not None else "the probe runs",
                                               self.output.lines, xvfb_server.describe(display, shot)))
            time.sleep(0.05)
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % NAME], env=env, capture_output=True,
                               text=True, timeout=20).stdout.split()
        if not found:
            raise cw.WaitError("the other program said READY but no window is named %s\n%s" %
                               (NAME, xvfb_server.describe(display, shot)))
        self.id = found[0]

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def mark(self):
        return len(self.output.lines)
