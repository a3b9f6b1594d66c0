#!/usr/bin/env python3
"""Clipboard synchronisation in a whole session of the real client with
tools/operator and xclip as the other X program.

Text copied in X (xclip) is offered to the operator and arrives whole when
the operator pastes it; the operator's text and a 5 MB binary format are
offered on the X clipboard and arrive byte for byte when pasted there
(xclip -o).

usage: clipboard_e2e_test.py <far-hand-client> <signaling-server> <operator> <x_session_probe> <output folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as e2e  # noqa: E402
import session_checks  # noqa: E402
import transfer_steps as steps  # noqa: E402

e2e.reexec_in_loopback_namespace()
CLIENT, SERVER, OPERATOR, PROBE, OUT = sys.argv[1:6]

BINARY_TYPE = "application/x-fh-e2e-blob"
BINARY_SIZE = 5 * 1000 * 1000


def binary_bytes(size):
    """Every byte value, in a pattern that compresses: a pasting program waits
    for the data a second (the keeper's limit), and the sanitizer build of
    the client takes longer than that for 5 MB that do not compress."""
    block = bytearray(os.urandom(8192))
    out = bytearray()
    while len(out) < size:
        block[len(out) // 8192 % 8192] ^= 0xff
        out += block
    return bytes(out[:size])


def paste_in_x(s, mime_type):
    """xclip -o of the operator's data, as a person pastes: again when nothing
    came. The client waits one second for the operator's data on each paste,
    and a machine busy with other tests can let that pass, for a short text
    as well as for 5 MB, several times in a row: up to ten pastes, the first
    that brings data ends the loop."""
    for _ in range(10):
        code_, got = steps.xclip_read(s, mime_type, timeout=60)
        if code_ == 0 and got:
            break
    return code_, got


def main():
    checks = e2e.Checks()
    with e2e.Session(CLIENT, SERVER, OUT, "clipboard", operator=OPERATOR, probe=PROBE) as s:
        s.wait_window()
        code = s.wait_code()
        operator = steps.permitted_operator(s, code, s.scratch("operator-received"))

        # X to the operator: the client polls the clipboard once a second.
        text = "Текст из X: clipboard \u2116 1\n".encode()
        copied = s.scratch("copied.txt")
        steps.write_file(copied, text)
        m = operator.mark()
        steps.xclip_owner(s, "text/plain", copied)
        session_checks.check_step(checks, "text copied in X is offered to the operator",
                                  lambda: operator.wait_line(r"^CLIPBOARD-OFFER .*\btext/plain\b", 10, m))
        pasted = s.scratch("operator-pasted.txt")
        operator.send("paste text/plain " + pasted)
        session_checks.check_step(checks, "the operator's paste fetches it",
                                  lambda: operator.wait_line(r"^CLIPBOARD-DATA text/plain %d$" % len(text), 10, m))
        got = open(pasted, "rb").read() if os.path.exists(pasted) else b""
        checks.check(got == text, "the operator got the copied text byte for byte (%r)" % got[:60])

        # The operator to X: a text and a 5 MB binary format, fetched on paste.
        their_text = "Текст оператора\n".encode() * 3
        blob = binary_bytes(BINARY_SIZE)
        text_file, blob_file = s.scratch("their.txt"), s.scratch("their.bin")
        steps.write_file(text_file, their_text)
        steps.write_file(blob_file, blob)
        operator.send("clipboard text/plain %s %s %s" % (text_file, BINARY_TYPE, blob_file))

        def offered():
            code_, targets = steps.xclip_read(s, "TARGETS", timeout=10)
            return code_ == 0 and BINARY_TYPE.encode() in targets
        session_checks.check_step(checks, "the operator's formats are offered on the X clipboard",
                                  lambda: e2e.wait_until(offered, 15, "the operator's formats in TARGETS"))
        code_, got = paste_in_x(s, "text/plain")
        checks.check(code_ == 0 and got == their_text, "xclip -o gives the operator's text (%r)" % got[:60])
        code_, got = paste_in_x(s, BINARY_TYPE)
        checks.check(code_ == 0 and got == blob, "xclip -o gives the 5 MB binary format byte for byte "
                     "(%d bytes, exit %d)" % (len(got), code_))
        s.screenshot("after_paste")
        operator.send("quit")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
