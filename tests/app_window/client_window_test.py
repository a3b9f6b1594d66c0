#!/usr/bin/env python3
"""The client under its own Xvfb server: start-up log, the window on screen,
a close through the window system, the version option and a failing start.

Usage: client_window_test.py <far-hand-client> <x_close_window> <output folder>
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
from dialog_screens import Checks, colour_count, find_window  # noqa: E402
import client_windows  # noqa: E402
from waits import generous  # noqa: E402

CLIENT, CLOSER, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
CHECKS = Checks()
check = CHECKS.check


def client_env(display, home):
    env = dict(os.environ)
    env["HOME"] = home
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return env


def log_text(home):
    text = ""
    for path in sorted(glob.glob(os.path.join(home, ".Farhand", "logs", "*", "*.log"))):
        with open(path, "rb") as f:
            text += f.read().decode("utf-8", "replace")
    return text


def options_block(log):
    """The lines of the client's "Program options: " record, from that line
    to its last option ("stun_only"); None when either is missing."""
    lines = log.splitlines()
    start = next((i for i, line in enumerate(lines) if "Program options: " in line), None)
    if start is None:
        return None
    end = next((i for i in range(start, len(lines)) if '"stun_only": ' in lines[i]), None)
    if end is None:
        return None
    return "\n".join(lines[start:end + 1])


def destroyed_window_comes_back(display, proc, window):
    """Another program destroys the client's window (xdotool windowclose):
    the client goes on and shows the window anew. Returns the new window's id
    (the old one when it did not come back)."""
    subprocess.run(["xdotool", "windowclose", window], env=dict(os.environ, DISPLAY=display), timeout=30)
    deadline = time.monotonic() + generous(30)
    again = None
    while time.monotonic() < deadline and proc.poll() is None:
        again = find_window(display, proc)
        if again and again != window:
            break
        time.sleep(0.2)
    check(proc.poll() is None, "the client goes on after another program destroyed its window (exit %s)" %
          proc.poll())
    check(again is not None and again != window, "the destroyed window is shown anew (%s, was %s)" % (again, window))
    return again if again and again != window else window


def main():
    xvfb, display = xvfb_server.start_xvfb("1280x1024x24")
    home = tempfile.mkdtemp(prefix="fh_client_window_")
    try:
        # The version option: four numbers and a line feed, nothing else.
        result = subprocess.run([CLIENT, "--version"], env=client_env(None, home), capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 0, "--version exits 0 (got %d)" % result.returncode)
        check(result.stdout == "3.0.22.4113\n", "--version prints the version: %r" % result.stdout)

        # A real start: window, log lines, screenshot, close.
        shutil.rmtree(os.path.join(home, ".Farhand", "logs"), ignore_errors=True)
        proc = subprocess.Popen([CLIENT, "--sid=secret-sid-value", "--fps", "abc"], env=client_env(display, home),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        window = find_window(display, proc)
        check(window is not None, "the client shows its connection dialog in a window of its own")
        check(not client_windows.host_visible(display), "the host window (FarhandClient) is not shown")
        if window:
            # The first frames may take a moment on a loaded machine.
            shot = os.path.join(OUT, "client_window.png")
            colours = 0
            deadline = time.monotonic() + generous(20)
            while time.monotonic() < deadline:
                subprocess.run(["import", "-display", display, "-window", "root", shot], check=True, timeout=30)
                colours = colour_count(shot)
                if colours > 4:
                    break
                time.sleep(0.3)
            print("screenshot:", shot, "colours:", colours, flush=True)
            check(colours > 4, "the screenshot is not blank (%s colours)" % colours)

            window = destroyed_window_comes_back(display, proc, window)

            closed_at = time.monotonic()
            subprocess.run([CLOSER, window], env=dict(os.environ, DISPLAY=display), check=True, timeout=10)
            try:
                code = proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                code = proc.wait()
            elapsed = time.monotonic() - closed_at
            print("closed in %.2f s with code %d" % (elapsed, code), flush=True)
            # The event loop waits without a time limit, so a close it missed
            # shows as a client still running after 10 s (killed: code -9).
            # How fast it ends is not checked here: on a loaded machine the
            # sanitizers' exit work alone has taken over 2 s.
            check(code == 0, "closing the window ends the client with 0 within 10 s (got %d)" % code)
        else:
            proc.kill()
            proc.wait()
        output = proc.stdout.read().decode("utf-8", "replace")
        log = log_text(home)
        for line in ["Program options: ", "\"sid\": HIDDEN", "\"proxy\": HIDDEN", "\"fps\": null",
                     "Option \"fps\" has no usable value and is ignored", "[OSInfoData]", "[CPUInfoData]",
                     "[GPUInfoData]", "[DisplayInfoData]", "[WindowSystemInfoData]", "[AppVersionInfoData]",
                     "App version: 3.0.22.4113", "Only one rendering backend is supported. Trying to create it.",
                     "Application initialized with event handling mode : waiting"]:
            check(line in log, "the log holds %r" % line)
        # The client's own logging of its options hides the session id. The
        # id may still arrive in the log from outside: a signaling server that
        # answers on the default address puts it into the profile's name,
        # which the client logs as it receives it; whether one answers during
        # this run is no part of the check.
        block = options_block(log)
        check(block is not None, "the log holds the option lines from \"Program options: \" to \"stun_only\"")
        if block is not None:
            check("secret-sid-value" not in block, "the logged options never show the session id")
        sid_lines = [line for line in log.splitlines() if '"sid": ' in line]
        check(sid_lines and all('"sid": HIDDEN' in line for line in sid_lines),
              "every logged \"sid\" option reads HIDDEN: %r" % sid_lines)
        if CHECKS.failures:
            print(output)
            print(log[-6000:])

        # A forced rendering type that no back-end has.
        shutil.rmtree(os.path.join(home, ".Farhand", "logs"), ignore_errors=True)
        result = subprocess.run([CLIENT, "--forced_rendering_type", "1"], env=client_env(display, home),
                                capture_output=True, text=True, timeout=60)
        log = log_text(home)
        check(result.returncode == 1, "--forced_rendering_type 1 exits 1 (got %d)" % result.returncode)
        for line in ["Forced backends with rendering type : 1", "Could not create imgui render context",
                     "Could not instantiate Application"]:
            check(line in log, "a failed start logs %r" % line)
    finally:
        xvfb_server.stop_xvfb(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
