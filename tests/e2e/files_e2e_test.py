#!/usr/bin/env python3
"""File transfer in a whole session of the real client with tools/operator.

A tree (Cyrillic names, an empty file, 50 MiB, nested folders, modes) goes
from the operator to the client when the operator pastes on the client's
screen, and back from the client's clipboard (a file list put there with
xclip) to the operator: every file arrives with the same sha256; the transfer
dialog is shown meanwhile (screenshot). A hostile list ("..", absolute paths)
writes nothing outside the download folder and is answered with a cancel.
The operator then vanishes in the middle of a transfer: the client notices,
keeps what was written of the open file (closed, a prefix of the original,
never completed) and registers again with a new code.

usage: files_e2e_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import shutil
import signal
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import transfer_steps as steps  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT = sys.argv[1:6]

CANCEL_RECEIVING = 2
FILES_OFFERED = 4
# The client notices a peer that vanished by the data channel's heartbeats
# (about 10 s) and then registers again.
VANISH_NOTICE_S = 30
MIB = 1 << 20


def make_tree(root):
    steps.write_file(os.path.join(root, "пустой.txt"), b"")
    steps.write_file(os.path.join(root, "Документы", "отчёт за год.txt"), "Привет, мир\n".encode() * 1000)
    steps.write_file(os.path.join(root, "big.bin"), os.urandom(50 * MIB))
    steps.write_file(os.path.join(root, "a", "b", "c", "run.sh"), b"#!/bin/sh\necho hi\n", mode=0o755)
    steps.write_file(os.path.join(root, "a", "one.txt"), b"1", mode=0o600)


def check_same(checks, what, expected, arrived):
    missing = sorted(set(expected) - set(arrived))
    extra = sorted(set(arrived) - set(expected))
    differ = sorted(k for k in expected if k in arrived and expected[k][:2] != arrived[k][:2])
    modes = sorted(k for k in expected if k in arrived and expected[k][2] != arrived[k][2])
    checks.check(not missing and not extra and not differ,
                 "%s: every file's sha256 agrees (%d files; missing %s, extra %s, different %s)" %
                 (what, len(expected), missing, extra, differ))
    checks.check(not modes, "%s: modes agree (different: %s)" % (what, modes))


def main():
    checks = e2e.Checks()
    opener_dir = tempfile.mkdtemp(prefix="fh_e2e_opener_")
    try:
        opened = steps.fake_folder_opener(opener_dir)
        with e2e.Session(CLIENT, SERVER, OUT, "files", operator=OPERATOR, probe=PROBE) as s:
            transfers(s, checks, opened)
    finally:
        shutil.rmtree(opener_dir, ignore_errors=True)
    return checks.finish()


def transfers(s, checks, opened):
    s.wait_window()
    code = s.wait_code()
    source = s.scratch("source/дерево")
    make_tree(source)
    expected = steps.tree_digests(source)
    operator_dir = s.scratch("operator-received")
    downloads = os.path.join(s.home, "Downloads", "FHdownloads")
    operator = steps.permitted_operator(s, code, operator_dir)

    # Operator to client: offered, then pasted on the client's screen.
    m = operator.mark()
    operator.send("offer-files " + source)
    time.sleep(1.0)
    steps.paste_shortcut(operator)
    arrived_dir = os.path.join(downloads, "дерево")
    session_checks.check_step(checks, "the operator's paste starts a transfer into the download folder",
                              lambda: e2e.wait_until(lambda: os.path.exists(os.path.join(arrived_dir, "big.bin")),
                                                     30, "big.bin in the download folder"))
    s.screenshot("transfer_dialog")
    session_checks.check_step(checks, "the client ends the transfer with its cancel (all received)",
                              lambda: operator.wait_line("^FILECOPY %d$" % CANCEL_RECEIVING, 120, m))
    check_same(checks, "operator to client", expected, steps.tree_digests(arrived_dir))
    time.sleep(0.5)
    s.screenshot("after_download")
    folders = open(opened).read().split("\n") if os.path.exists(opened) else []
    checks.check(downloads in folders, "the download folder was shown (%s)" % folders)

    # Client to operator: the arrived tree put on the X clipboard as a file list.
    listing = s.scratch("uri-list.txt")
    with open(listing, "w") as f:
        f.write("file://" + urllib.parse.quote(arrived_dir) + "\r\n")
    m = operator.mark()
    steps.xclip_owner(s, "text/uri-list", listing)
    session_checks.check_step(checks, "the client offers its clipboard's files",
                              lambda: operator.wait_line("^FILECOPY %d$" % FILES_OFFERED, 10, m))
    operator.send("get-files")
    session_checks.check_step(checks, "the operator receives the client's files",
                              lambda: operator.wait_line("^FILES-RECEIVED$", 120, m))
    check_same(checks, "client to operator", expected, steps.tree_digests(os.path.join(operator_dir, "дерево")))

    # A hostile list: nothing outside the download folder.
    time.sleep(1.0)
    absolute = "/tmp/fh-e2e-absolute-%d.txt" % os.getpid()
    before = sorted(os.listdir(os.path.join(s.home, "Downloads")))
    m = operator.mark()
    operator.send("raw-list fine.txt ../escaped.txt %s inner/../../up.txt" % absolute)
    session_checks.check_step(checks, "the hostile list is refused with the client's cancel",
                              lambda: operator.wait_line("^FILECOPY %d$" % CANCEL_RECEIVING, 20, m))
    time.sleep(0.5)
    outside = [p for p in (absolute, os.path.join(s.home, "Downloads", "escaped.txt"),
                           os.path.join(s.home, "Downloads", "up.txt")) if os.path.exists(p)]
    checks.check(not outside, "nothing written outside the download folder (%s)" % outside)
    checks.check(sorted(os.listdir(os.path.join(s.home, "Downloads"))) == before,
                 "the Downloads folder holds what it held")
    checks.check(not os.path.exists(os.path.join(downloads, "fine.txt")),
                 "the refused batch's harmless file is not written either")
    if os.path.exists(absolute):
        os.remove(absolute)

    # The operator vanishes in the middle of a transfer.
    time.sleep(1.0)
    vanishing = s.scratch("vanishing/поток.bin")
    original = os.urandom(120 * MIB)
    steps.write_file(vanishing, original)
    target = os.path.join(downloads, "поток.bin")
    operator.send("offer-files " + vanishing)
    time.sleep(1.0)
    steps.paste_shortcut(operator)
    try:
        e2e.wait_until(lambda: os.path.exists(target) and os.path.getsize(target) >= 5 * MIB, 60,
                       "the first block of the file", poll=0.01)
    except e2e.WaitError as e:
        checks.check(False, "the vanishing transfer starts: %s" % e)
    written = os.path.getsize(target) if os.path.exists(target) else 0
    mark = s.server.mark()
    os.killpg(operator.proc.pid, signal.SIGKILL)
    killed = time.monotonic()
    checks.check(0 < written < len(original), "the operator vanished mid-transfer (%d of %d bytes written)" %
                 (written, len(original)))
    try:
        # A new registration, or the old one renewed under a new code.
        new_code = s.server.wait_line(r"^(?:OPEN|REREGISTER \S+) ([0-9]{9})$", VANISH_NOTICE_S + 30,
                                      mark).group(1)
        noticed = time.monotonic() - killed
        checks.check(noticed <= VANISH_NOTICE_S, "the client noticed and registered again within %d s (%.1f s)" %
                     (VANISH_NOTICE_S, noticed))
        checks.check(new_code != code, "with a new code")
    except e2e.WaitError as e:
        checks.check(False, "the client registers again after the operator vanished: %s" % e)
    time.sleep(1.0)
    s.screenshot("waiting_again")
    size = os.path.getsize(target) if os.path.exists(target) else -1
    kept = b""
    if size > 0:
        with open(target, "rb") as f:
            kept = f.read()
    checks.check(0 < size < len(original) and original[:size] == kept,
                 "the partial file stays as written, a prefix of the original (%d bytes)" % size)
    checks.check(os.path.exists(os.path.join(arrived_dir, "big.bin")), "completed files stay")


if __name__ == "__main__":
    sys.exit(main())
