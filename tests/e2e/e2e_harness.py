"""Whole-session runs of the real client, as a person and an operator meet it.

One `Session` starts, for one test file: a private Xvfb with two monitors
(the primary "MAIN" on the right, "LEFT" at the screen's origin, set up with
xrandr; the server runs with -noreset, so they stay), a signaling server
on a free loopback port, and far-hand-client with a temporary HOME whose
settings file points it at that server and binds its peer to 127.0.0.1. It
reads the connection code from the server's "OPEN <id>" lines, takes
screenshots (PNG files in the output folder), finds and clicks the consent
buttons, starts operators (tools/operator or the aiortc operator) and test X
windows, and stops everything it started, by process, when the test ends.

Every wait is bounded; a failed wait raises `WaitError` with what was seen.

The whole test runs in a network namespace of its own that has only the
loopback interface where the machine allows one (`reexec_in_loopback_namespace`,
through libs/rtc/loopback_namespace.sh); elsewhere it uses 127.0.0.1 alone.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import xvfb as xvfb_server  # noqa: E402  (tests/support/xvfb.py)
import client_windows  # noqa: E402  (tests/support/client_windows.py)
from waits import generous  # noqa: E402  (tests/support/waits.py)

from PIL import ImageGrab  # noqa: E402  (Debian's python3-pil)

NAMESPACE_SCRIPT = os.path.join(ROOT, "libs", "rtc", "loopback_namespace.sh")
AIORTC_OPERATOR = os.path.join(ROOT, "tools", "aiortc-operator", "aiortc_operator.py")
_NAMESPACE_MARK = "FH_E2E_LOOPBACK_NAMESPACE"

# The screen: LEFT (1024x768) at the origin holds the client's window; MAIN,
# the primary display and the operator's display 0, is 800x600 to its right.
SCREEN = (1824, 768)
MAIN = (1024, 0, 800, 600)
LEFT = (0, 0, 1024, 768)

# Colours the consent box's buttons are outlined in (views/palette.h): the
# permit button plain, the refuse button in the accent colour.
PLAIN_OUTLINE = (88, 122, 176)
ACCENT_OUTLINE = (255, 112, 51)


class WaitError(AssertionError):
    pass


def reexec_in_loopback_namespace():
    """Runs this script again inside a loopback-only network namespace, once.
    Where none can be made the script goes on as it is (127.0.0.1 only)."""
    if os.environ.get(_NAMESPACE_MARK):
        return
    # The X server started inside gets a /tmp of its own for its lock file;
    # the checkout, the programs and the output folder stay where they are,
    # also when they lie in /tmp (a fresh clone there).
    env = dict(os.environ, **{_NAMESPACE_MARK: "1", "LOOPBACK_PRIVATE_TMP": "1",
                              "LOOPBACK_KEEP_TMP": "\n".join(_folders_in_tmp([ROOT, os.getcwd()] + sys.argv))})
    sys.stdout.flush()
    os.execve("/bin/sh", ["/bin/sh", NAMESPACE_SCRIPT, sys.executable] + sys.argv, env)


def _folders_in_tmp(paths):
    """The folders directly in /tmp that hold any of the absolute `paths`."""
    folders = set()
    for path in paths:
        if not os.path.isabs(path):
            continue
        parts = os.path.realpath(path).split(os.sep)
        if len(parts) > 2 and parts[0] == "" and parts[1] == "tmp" and parts[2] not in ("", ".", ".."):
            folders.add("/tmp/" + parts[2])
    return sorted(folders)


def shown_code(code):
    """A connection code as the client's window shows it: a space after every
    second character ("123456789" reads "12 34 56 78 9")."""
    return " ".join(code[i:i + 2] for i in range(0, len(code), 2))


def wait_until(predicate, timeout, what, poll=0.05):
    """Polls `predicate` until it returns a true value (which is returned) or
    `timeout` seconds pass (WaitError naming `what`); see waits.generous."""
    timeout = generous(timeout)
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitError("no %s within %.1f s" % (what, timeout))
        time.sleep(poll)


class Process:
    """A child process whose output lines are collected by a reader thread."""

    def __init__(self, name, args, env=None, log_path=None, stdin=False):
        self.name = name
        self.lines = []
        self._cond = threading.Condition()
        self._log = open(log_path, "a", encoding="utf-8") if log_path else None
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self._cond:
                self.lines.append(line)
                self._cond.notify_all()
            if self._log:
                self._log.write(line + "\n")
                self._log.flush()
        with self._cond:
            self._cond.notify_all()

    def send(self, line):
        """Writes `line` to the process's input. A process that has already
        ended on its own (an operator that stopped when the client went) takes
        nothing and fails no test: what it did is judged by its output."""
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            if self.proc.poll() is None:
                self.proc.wait(timeout=generous(10))
            print("%s: ended (exit %s) before %r reached it" % (self.name, self.proc.returncode, line), flush=True)

    def mark(self):
        """The number of lines so far: a start for `wait_line`."""
        with self._cond:
            return len(self.lines)

    def wait_line(self, pattern, timeout, start=0):
        """The first match of the regular expression in a line from `start`
        on, waiting up to `timeout` seconds; WaitError with the last lines."""
        regex = re.compile(pattern)
        timeout = generous(timeout)
        deadline = time.monotonic() + timeout
        with self._cond:
            index = start
            while True:
                while index < len(self.lines):
                    match = regex.search(self.lines[index])
                    index += 1
                    if match:
                        return match
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not self._reader.is_alive()):
                    tail = "\n  ".join(self.lines[-25:])
                    raise WaitError("%s: no line like %r within %.1f s (exit %s); last lines:\n  %s" %
                                    (self.name, pattern, timeout, self.proc.poll(), tail))
                self._cond.wait(min(left, 0.5))

    def count(self, pattern, start=0):
        regex = re.compile(pattern)
        with self._cond:
            return sum(1 for line in self.lines[start:] if regex.search(line))

    def stop(self, timeout=10):
        """Ends the process (and what it started in its session) by its own id."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait()
        if self.proc.stdin:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
        self._reader.join(timeout=5)
        if self._log:
            self._log.close()
            self._log = None


class Session:
    """Xvfb, signaling server and client for one test file (see the module)."""

    def __init__(self, client, server, out_dir, name, operator=None, probe=None):
        self.client_program, self.server_program = client, server
        self.operator_program, self.probe_program = operator, probe
        self.out_dir = out_dir
        self.name = name
        # Logs are appended to (a restarted server keeps one log); the files
        # of an earlier run go first.
        for old in os.listdir(out_dir):
            if old.startswith(name + "_") and old.endswith((".log", ".png", ".h264")):
                os.remove(os.path.join(out_dir, old))
        self.tmp = tempfile.mkdtemp(prefix="fh_e2e_%s_" % name)
        self.home = os.path.join(self.tmp, "home")
        self.state_dir = os.path.join(self.tmp, "server-state")
        os.makedirs(self.home)
        self.xvfb = None
        self.display = None
        self.server = None
        self.client = None
        self.port = None
        self.others = []

    # ------------------------------------------------------------ start, stop
    def __enter__(self):
        try:
            self.start_display()
            self.start_server()
            self.start_client()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        failed = exc_type is not None or any(c.failures for c in _CHECKS)
        client = self.client
        ended = client.proc.poll() if client else None
        x_ended = self.xvfb.poll() if self.xvfb else None
        self.stop()
        if failed:
            if x_ended is not None:
                print("the X server had ended with exit %s" % x_ended, flush=True)
            self.print_client_tail(client, ended)
        return False

    def print_client_tail(self, client, ended, lines=40):
        """After a failure: whether the client was still running when the
        session ended, and the last lines of its output and of its own log."""
        if client is None:
            print("the client never started", flush=True)
            return
        print("the client %s" % ("was running until the session ended" if ended is None
                                 else "had ended with exit %s" % ended), flush=True)
        print("its last output lines:\n  " + "\n  ".join(client.lines[-lines:]), flush=True)
        with open(os.path.join(self.out_dir, "%s_client.log" % self.name), "rb") as f:  # saved by stop()
            log = f.read().decode("utf-8", "replace").splitlines()
        warnings = [line for line in log if "\tWARNING\t" in line or "\tERROR\t" in line][-lines:]
        print("its log's last warnings and errors:\n  " + "\n  ".join(line[:400] for line in warnings), flush=True)
        print("its log's last lines:\n  " + "\n  ".join(line[:400] for line in log[-lines:]), flush=True)

    def start_display(self):
        self.xvfb, self.display = xvfb_server.start_xvfb("%dx%dx24" % SCREEN)
        for command in (["xrandr", "--setmonitor", "*MAIN", "%d/211x%d/158+%d+%d" % (MAIN[2], MAIN[3], MAIN[0],
                                                                                   MAIN[1]), "screen"],
                        ["xrandr", "--setmonitor", "LEFT", "%d/270x%d/203+%d+%d" % (LEFT[2], LEFT[3], LEFT[0],
                                                                                   LEFT[1]), "none"]):
            subprocess.run(command, env=self.x_env(), check=True, capture_output=True, timeout=20)
        listed = subprocess.run(["xrandr", "--listmonitors"], env=self.x_env(), capture_output=True, text=True,
                                timeout=20).stdout
        if "Monitors: 2" not in listed:
            raise WaitError("the X server does not show two monitors:\n" + listed)

    def start_server(self, port=0):
        """Starts the signaling server (on `port`, or a free one the first time)."""
        os.makedirs(self.state_dir, exist_ok=True)
        self.server = Process("signaling-server",
                              [self.server_program, "--state-dir", self.state_dir, "--ws-port", str(port),
                               "--wss-port", "0"],
                              log_path=os.path.join(self.out_dir, "%s_server.log" % self.name))
        match = self.server.wait_line(r"^listening ws=(\d+)", 30)
        self.port = int(match.group(1))

    def kill_server(self):
        """Ends the signaling server at once, as a crash would."""
        if self.server and self.server.proc.poll() is None:
            os.killpg(self.server.proc.pid, signal.SIGKILL)
        if self.server:
            self.server.stop()

    @property
    def server_url(self):
        return "ws://127.0.0.1:%d/signaling/" % self.port

    def client_env(self):
        """Writes the client's settings (this session's server, loopback only)
        into the session's home and returns the environment that puts the
        client's folders there."""
        folder = os.path.join(self.home, ".Farhand")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "far-hand-client.ini"), "w", encoding="utf-8") as f:
            f.write("[Фархэнд.Сеть]\nАдресСервера=%s\nЛокальныйАдрес=127.0.0.1\n" % self.server_url)
        env = self.x_env()
        env["HOME"] = self.home
        env["XDG_DOWNLOAD_DIR"] = os.path.join(self.home, "Downloads")
        env["XDG_DESKTOP_DIR"] = os.path.join(self.home, "Desktop")
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
        env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        env["XDG_STATE_HOME"] = os.path.join(self.home, ".local", "state")
        return env

    def start_client(self):
        env = self.client_env()
        self.client = Process("far-hand-client", [self.client_program], env=env,
                              log_path=os.path.join(self.out_dir, "%s_client_output.log" % self.name))

    def client_ran_cleanly(self):
        """True while the client runs and has reported no sanitizer error."""
        output = "\n".join(self.client.lines) if self.client else ""
        return self.client is not None and self.client.proc.poll() is None and "Sanitizer" not in output

    def stop(self):
        for other in reversed(self.others):
            other.stop()
        self.others = []
        if self.client:
            self.client.stop()
        if self.server:
            self.server.stop()
        if self.xvfb:
            xvfb_server.stop_xvfb(self.xvfb)
            self.xvfb = None
        self.save_client_log()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def save_client_log(self):
        """Copies the client's own log into the output folder (for a failure's reader)."""
        target = os.path.join(self.out_dir, "%s_client.log" % self.name)
        with open(target, "wb") as out:
            out.write(self.client_log().encode("utf-8"))

    def client_log(self):
        text = ""
        logs = os.path.join(self.home, ".Farhand", "logs")
        for folder, _, files in sorted(os.walk(logs)):
            for name in sorted(files):
                if name.endswith(".log"):
                    with open(os.path.join(folder, name), "rb") as f:
                        text += f.read().decode("utf-8", "replace")
        return text

    def x_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    # -------------------------------------------------------------- the code
    def codes(self):
        """The connection codes the client registered with so far, oldest
        first, as its log names them."""
        return re.findall(r"LOCAL ID ([0-9]{9})\b", self.client_log())

    def wait_code(self, timeout=60, known=0):
        """The client's connection code: the newest one once it has registered
        more than `known` times."""
        codes = wait_until(lambda: len(self.codes()) > known and self.codes(), timeout,
                           "registration number %d of the client" % (known + 1), poll=0.1)
        code = codes[-1]
        self.server.wait_line("^(OPEN|REREGISTER [0-9]+) %s$" % code, 10)
        return code

    # ---------------------------------------------------------------- screen
    def grab(self):
        return ImageGrab.grab(xdisplay=self.display).convert("RGB")

    def screenshot(self, name):
        """Saves the whole screen as <output>/<test>_<name>.png; returns the image."""
        image = self.grab()
        image.save(os.path.join(self.out_dir, "%s_%s.png" % (self.name, name)))
        return image

    def wait_screen(self, predicate, timeout, what, name=None):
        """Screenshots until predicate(image) gives a true value; saves the last
        one as `name` when given. Returns the value."""
        timeout = generous(timeout)
        deadline = time.monotonic() + timeout
        while True:
            image = self.grab()
            value = predicate(image)
            if value or time.monotonic() >= deadline:
                if name:
                    image.save(os.path.join(self.out_dir, "%s_%s.png" % (self.name, name)))
                if value:
                    return value
                raise WaitError("the screen did not show %s within %.1f s" % (what, timeout))
            time.sleep(0.2)

    def wait_window(self, title="^Фархэнд$", timeout=30):
        """The client's connection dialog: a window of its own (the host
        window, "FarhandClient", is never shown)."""
        def find():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=self.x_env(),
                                    capture_output=True, text=True, timeout=10)
            return result.stdout.split()[:1]
        return wait_until(find, timeout, "window %s" % title, poll=0.2)[0]

    def click(self, x, y, button=1):
        """A person's click: once the window at (x, y) has the focus and was
        read (client_windows.settle)."""
        client_windows.settle(self.display, x, y)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], env=self.x_env(),
                       check=True, timeout=10)
        client_windows.acted()

    def pointer(self):
        """(x, y) of the X pointer on the screen."""
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.x_env(), capture_output=True,
                             text=True, timeout=10).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    # ------------------------------------------------------------ processes
    def start_operator(self, code, commands=(), save_packets=None, timeout_s=60, label="operator"):
        """tools/operator joined to `code`; commands may follow on its stdin."""
        args = [self.operator_program, "--server", self.server_url, "--code", code, "--bind", "127.0.0.1",
                "--timeout-s", str(timeout_s)]
        if save_packets:
            args += ["--save-packets", save_packets]
        process = Process(label, args + list(commands), stdin=True,
                          log_path=os.path.join(self.out_dir, "%s_%s.log" % (self.name, label)))
        self.others.append(process)
        return process

    def start_aiortc_operator(self, code, save_packets=None, label="aiortc_operator"):
        args = [sys.executable, AIORTC_OPERATOR, "--url", self.server_url, "--code", code]
        if save_packets:
            args += ["--save-packets", save_packets]
        process = Process(label, args, stdin=True,
                          log_path=os.path.join(self.out_dir, "%s_%s.log" % (self.name, label)))
        self.others.append(process)
        return process

    def start_probe(self, rect=MAIN, managed=False):
        """The test X window (tests/e2e/x_session_probe.cpp) over `rect`;
        `managed`: an ordinary program's window that a window manager stacks,
        not one above every managed window."""
        args = [self.probe_program] + [str(v) for v in rect] + (["managed"] if managed else [])
        process = Process("x_session_probe", args, env=self.x_env(),
                          stdin=True, log_path=os.path.join(self.out_dir, "%s_probe.log" % self.name))
        self.others.append(process)
        self.wait_probe_ready(process)
        return process

    def wait_probe_ready(self, process, timeout=20):
        """Waits for the probe's READY (its window on the screen, drawn, with
        the focus); a WaitError tells the probe's output so far, the X
        server's windows and where a screenshot of the screen went."""
        try:
            process.wait_line("^READY$", timeout)
        except WaitError as e:
            shot = os.path.join(self.out_dir, "%s_probe_not_ready.png" % self.name)
            raise WaitError("the test window did not come up: %s\n%s" % (e, xvfb_server.describe(self.display,
                                                                                                 shot)))

    def scratch(self, name):
        """A path in the session's temporary folder."""
        return os.path.join(self.tmp, name)


PANEL = 28  # the bare runs' panel along the bottom edge of the screen


class WindowManagerSession(Session):
    """A session whose X server has a window manager (`mode` "openbox",
    "metacity", or "picom": openbox with the compositing manager picom beside
    it; started by the session, which goes on once the manager announces
    itself on the root window and handles a window's map, and the
    compositing manager owns its selection) or none ("bare", with a work
    area published on the root window as a panel would)."""

    wm = None
    mode = "bare"

    def __init__(self, *args, mode="bare", **kwargs):
        super().__init__(*args, **kwargs)
        self.mode = mode

    def start_display(self):
        super().start_display()
        if self.mode in client_windows.WINDOW_MANAGERS:
            manager = client_windows.WINDOW_MANAGERS[self.mode]
            # metacity keeps its settings in memory: no settings service runs here.
            self.wm = Process(manager[0], manager, env=dict(self.x_env(), GSETTINGS_BACKEND="memory"),
                              log_path=os.path.join(self.out_dir, "%s_%s.log" % (self.name, manager[0])))
            self.others.append(self.wm)
            # Up once it handles a window's map, not once it names itself
            # (xvfb.wait_window_manager).
            try:
                xvfb_server.wait_window_manager(self.display, self.wm.proc)
            except xvfb_server.WaitError as e:
                raise WaitError("%s; its output:\n  %s" % (e, "\n  ".join(self.wm.lines[-25:])))
            compositor = client_windows.COMPOSITORS.get(self.mode)
            if compositor:
                self.others.append(Process(compositor[0], compositor, env=self.x_env(),
                                           log_path=os.path.join(self.out_dir, "%s_%s.log" % (self.name,
                                                                                              compositor[0]))))
                selection = client_windows.COMPOSITOR_SELECTION
                wait_until(lambda: client_windows.selection_owner(self.display, selection), 60,
                           "%s owning %s" % (compositor[0], selection))
        else:
            client_windows.set_workarea(self.display, 0, 0, SCREEN[0], SCREEN[1] - PANEL)


# ------------------------------------------------------------- the pictures
def _boxes(image, colour, region=None, row_gap=16):
    """Bounding boxes (left, top, right, bottom) of the groups of pixels of
    exactly `colour` within `region` (when given): rows that overlap and lie at
    most `row_gap` rows apart are one group (a rounded outline is exact only on
    its straight runs)."""
    left, top, right, bottom = region or (0, 0, image.width, image.height)
    pixels = image.load()
    rows = {}
    for y in range(top, bottom):
        xs = [x for x in range(left, right) if pixels[x, y] == colour]
        if xs:
            rows[y] = xs
    boxes = []
    for y in sorted(rows):
        xs = rows[y]
        for box in boxes:
            if box[3] >= y - row_gap and not (max(xs) < box[0] - 4 or min(xs) > box[2] + 4):
                box[1], box[2], box[3] = min(box[1], y), max(box[2], max(xs)), y
                box[0] = min(box[0], min(xs))
                break
        else:
            boxes.append([min(xs), y, max(xs), y])
    return [tuple(b) for b in boxes]


def consent_buttons(image, region=(0, 0, LEFT[2], LEFT[3])):
    """The consent box's buttons, ((permit centre), (refuse centre)), found on
    the screen within `region` (left, top, right, bottom; the main monitor by
    default): the refuse button is outlined in the accent colour and the
    permit button, in the plain outline colour, sits on the same row to its
    left. None while the box is not shown."""
    accent = [b for b in _boxes(image, ACCENT_OUTLINE, region)
              if b[2] - b[0] > 60 and b[3] - b[1] > 12]
    if len(accent) != 1:
        return None
    refuse = accent[0]
    middle = (refuse[1] + refuse[3]) // 2
    plain = [b for b in _boxes(image, PLAIN_OUTLINE, (max(0, refuse[0] - 400), refuse[1] - 2, refuse[0],
                                                     refuse[3] + 3))
             if b[2] - b[0] > 60 and b[1] <= middle <= b[3]]
    if not plain:
        return None
    permit = max(plain, key=lambda b: b[2])
    return (((permit[0] + permit[2]) // 2, middle), ((refuse[0] + refuse[2]) // 2, middle))


def patch_mean(image, box):
    """Mean (r, g, b) of the pixels in box (left, top, right, bottom)."""
    crop = image.crop(box)
    data = list(crop.getdata())
    n = max(1, len(data))
    return tuple(sum(p[i] for p in data) / n for i in range(3))


def near(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def decode_h264(path):
    """The frames of an Annex-B H.264 file, decoded by FFmpeg's decoder
    through PyAV, as PIL images."""
    import av  # Debian's python3-av
    codec = av.CodecContext.create("h264", "r")
    frames = []
    with open(path, "rb") as f:
        data = f.read()
    for packet in codec.parse(data):
        for frame in codec.decode(packet):
            frames.append(frame.to_image())
    try:
        for frame in codec.decode(None):
            frames.append(frame.to_image())
    except av.AVError:
        pass
    return frames


# Every Checks of this run: a session that ends after a failed check prints
# what the client said last (CI shows a failing test's output, not its files).
_CHECKS = []


class Checks:
    """Collects failed checks so one run reports all of them."""

    def __init__(self):
        self.failures = []
        _CHECKS.append(self)

    def check(self, condition, what):
        print(("ok: " if condition else "FAILED: ") + what, flush=True)
        if not condition:
            self.failures.append(what)
        return condition

    def finish(self):
        if self.failures:
            print("%d failure(s):" % len(self.failures))
            for what in self.failures:
                print("  " + what)
            return 1
        print("all checks passed")
        return 0
