"""What the end-to-end tests read of the client's log (its words on a
person's clicks, the times of its lines), and the small acts on the X
server that go with them: xdotool, a window's region, a wait from a moment
of the test's own clock. Importing it does nothing."""

import os
import re
import subprocess
import time

# The client's guard says of every press on one of its windows whether it
# took it.
TAKEN = re.compile(r"A click was taken")
REFUSED = re.compile(r"A click was not taken")
VERDICT = re.compile(r"A click was (not )?taken")


# ------------------------------------------------------------ the client's log
def log_files(s):
    logs = os.path.join(s.home, ".Farhand", "logs")
    return sorted(os.path.join(folder, name) for folder, _, files in os.walk(logs) for name in files
                  if name.endswith(".log"))


def log_mark(s):
    """Where each of the client's log files ends now (the client keeps more
    than one: a count of lines over all of them would shift as an earlier
    one grows)."""
    return {path: os.path.getsize(path) for path in log_files(s)}


def day_seconds(t):
    """A time.time() as seconds since the day began, on the clock of the client's log."""
    local = time.localtime(t)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + t % 1


def after(a, b):
    """Seconds from day time `b` to day time `a` (negative when `a` is earlier)."""
    return (a - b + 43200) % 86400 - 43200


def logged_timed(s, mark, regex, end=None):
    """[(day seconds, text)] of the client's log lines written after `mark`
    (and before `end`, another mark, when given) that match `regex`, in the
    order written (file by file: the client writes one file at a time); the
    text without its time and place, the time None where the line has none."""
    found = []
    for path in log_files(s):
        with open(path, "rb") as f:
            f.seek(mark.get(path, 0))
            data = f.read() if end is None else f.read(max(0, end.get(path, 0) - mark.get(path, 0)))
        # A line the client is still writing counts once it is whole.
        for line in data.decode("utf-8", "replace").split("\n")[:-1]:
            if not regex.search(line):
                continue
            try:
                hours, minutes, seconds = line.split("\t", 1)[0].split(":")
                when = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
            except ValueError:
                when = None
            found.append((when, line.split("> ", 1)[-1]))
    return found


def logged_since(s, mark, regex, end=None):
    """The texts of logged_timed: the client's whole log lines written after
    `mark` (and before `end`) that match `regex`, without their time and place."""
    return [text for _, text in logged_timed(s, mark, regex, end)]


# ------------------------------------------------------------ acts on the X server
def xdotool(s, *args, check=True):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=s.x_env(), check=check, stdout=subprocess.DEVNULL,
                   timeout=20)


def region(where):
    """(x, y, w, h) as the (left, top, right, bottom) a crop takes."""
    x, y, w, h = where
    return (x, y, x + w, y + h)


def wait_seconds_after(since, seconds):
    """Returns `seconds` after `since` (time.monotonic()), at once when that has passed."""
    time.sleep(max(0.0, since + seconds - time.monotonic()))
