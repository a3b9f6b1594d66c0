#!/usr/bin/env python3
"""Checks the binary records of the 18 peer messages against a struct model.

The model (tools/aiortc-operator/peer_records.py, shared with the aiortc
operator) is written from the record layout, not from our C++. The corpus holds the worked
examples, edge cases and 1,000 random messages of all 18 kinds; each goes
through our codec (the probe decodes and encodes again) and must come back
byte for byte, with every field read into the member of its name.
"""
import os
import random
import struct
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "aiortc-operator"))
from peer_records import FIXED, FILE_INFO, MESSAGES, decode, record, show  # noqa: E402

PROBE = sys.argv[1]

def expected_line(data):
    result = decode(data)
    if result[0] == "error":
        return "error %d %s" % (result[1], "null" if result[2] is None else result[2])
    _, index, fields, again = result
    text = "".join(" %s=%s" % (n, show(k, fields[n])) for n, k in MESSAGES[index][1])
    return "ok %s %d%s" % (again.hex() if again else "-", index, text)


# --- the corpus -------------------------------------------------------------

def worked_examples():
    """The documented records, written out byte by byte."""
    return [
        ("example SelectActiveDisplay 1", record("SelectActiveDisplay", mIndex=1),
         "0000000001000000"),
        ("example RtpKeyframeRequest", record("RtpKeyframeRequest"), "0c000000"),
        ("example RequestData text/plain", record("RequestData", mMimeType=b"text/plain"),
         "05000000" "0a00000000000000" + b"text/plain".hex()),
        ("example KeyboardState 4 down", record("KeyboardState", key=4, pressed=True), "0f0000000401"),
        ("example MouseState left down", record("MouseState", x=100, y=200, pressed=True, button=1, wheelDelta=0),
         "0d000000" "64000000" "c8000000" "01" "01000000" "0000"),
        ("example FileDataChunkAck 7", record("FileDataChunkAck", mFileNumber=7), "0a000000" "0700000000000000"),
    ]


def edge_cases():
    u32 = lambda v: struct.pack("<I", v)
    u64 = lambda v: struct.pack("<Q", v)
    req = record("RequestData", mMimeType=b"text/plain")
    cases = [
        ("empty payload", b"", "error 1 null"),
        ("one byte", b"\x00", "error 1 null"),
        ("three bytes", b"\x0c\x00\x00", "error 1 null"),
        ("ProvideClipboard without count", u32(4), "error 1 null"),
        ("ProvideClipboard with no types", u32(4) + u64(0), None),
        ("RtpKeyframeRequest alone", u32(12), None),
        ("RtpKeyframeRequest with the sender's zero", u32(12) + b"\x00", None),
        ("index 18", u32(18), "error 0 18"),
        ("index 18 with a body", u32(18) + b"\x01" * 20, "error 0 18"),
        ("index ffffffff", u32(0xFFFFFFFF), "error 0 4294967295"),
        ("RequestData count 11, 10 bytes", u32(5) + u64(11) + b"text/plain", "error 1 null"),
        ("RequestData count 2^64-1", u32(5) + u64(2 ** 64 - 1) + b"x" * 16, "error 1 null"),
        ("PacketGenerated count 2^63", u32(3) + u64(2 ** 63), "error 1 null"),
        ("ProvideClipboard 2^40 types", u32(4) + u64(2 ** 40) + b"\x00" * 64, "error 1 null"),
        ("ProvideClipboard 3 types, room for 2", u32(4) + u64(3) + u64(0) + u64(0), "error 1 null"),
        ("FilesList 2^32 files", u32(8) + u64(2 ** 32) + b"\x00" * 100, "error 1 null"),
        ("FilesList file cut short", u32(8) + u64(1) + u64(1) + u64(0) + u64(5) + b"\x00", "error 1 null"),
        ("MouseState missing wheel byte", record("MouseState", x=1, y=2, pressed=False, button=0,
                                                 wheelDelta=0)[:-1], "error 1 null"),
        ("StreamInfoUpdated without a name",
         record("StreamInfoUpdated", mIndex=0, mName=b"", mSpare1=0, mSpare2=0, mX=-1920, mY=0,
                mWidth=1920, mHeight=1080, mScale=2), None),
        ("record followed by bytes", req + b"\x00\xff\x13" * 50, None),
        ("SelectActiveDisplay beyond any display", record("SelectActiveDisplay", mIndex=0xFFFFFFFF), None),
        ("FileCopyMessage unknown code", record("FileCopyMessage", mCode=200), None),
        ("FileSendingSession unknown target", record("FileSendingSession", mSessionId=1, mTarget=-7), None),
        ("MouseState unknown kind", record("MouseState", x=0, y=0, pressed=True, button=99, wheelDelta=-3), None),
        # A bool byte other than 0 reads as true and is written back as 1.
        ("KeyboardState pressed byte 2", u32(15) + b"\x04\x02", "ok 0f0000000401 15 key=4 pressed=1"),
        ("ChunksInfo last byte ff", u32(6) + u64(1) + b"a" + u64(3) + b"\xff",
         "ok 06000000" + (u64(1) + b"a" + u64(3)).hex() + "01 6 mMimeType=61 mChunkCount=3 mIsLast=1"),
    ]
    return cases


def random_value(rng, kind):
    if kind in FIXED:
        size = struct.calcsize(FIXED[kind]) * 8
        signed = kind.startswith("i")
        lo, hi = (-(1 << (size - 1)), (1 << (size - 1)) - 1) if signed else (0, (1 << size) - 1)
        return rng.choice([lo, hi, 0, 1, rng.randint(lo, hi), rng.randint(lo, hi)])
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "str":
        return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 10, rng.randrange(80)])))
    if kind == "bytes":
        return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, rng.randrange(64), rng.randrange(3000)])))
    if kind == "strs":
        return [random_value(rng, "str") for _ in range(rng.randrange(6))]
    if kind == "files":
        return [{n: random_value(rng, k) for n, k in FILE_INFO} for _ in range(rng.randrange(5))]
    raise ValueError(kind)


def random_cases(count):
    rng = random.Random(20261214)
    kinds = [i % len(MESSAGES) for i in range(count)]
    rng.shuffle(kinds)
    cases = []
    for n, index in enumerate(kinds):
        name, layout = MESSAGES[index]
        fields = {f: random_value(rng, k) for f, k in layout}
        data = record(name, **fields)
        if rng.random() < 0.1:
            data += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 20)))
        cases.append(("random #%d %s" % (n, name), data, None))
    return cases


def main():
    failures = []
    for name, data, documented in worked_examples():
        if data.hex() != documented:
            failures.append("%s: model writes %s, documented %s" % (name, data.hex(), documented))
    cases = [(n, d, None) for n, d, _ in worked_examples()] + edge_cases() + random_cases(1000)
    for name, data, want in cases:
        model = expected_line(data)
        if want is not None and model != want:
            failures.append("%s: model gives %r, case says %r" % (name, model, want))
    stdin = "".join(d.hex() + "\n" for _, d, _ in cases)
    out = subprocess.run([PROBE], input=stdin.encode(), stdout=subprocess.PIPE, timeout=60, check=True).stdout
    lines = out.decode().splitlines()
    if len(lines) != len(cases):
        failures.append("probe answered %d lines for %d cases" % (len(lines), len(cases)))
    for (name, data, want), got in zip(cases, lines):
        expected = want if want is not None else expected_line(data)
        if got != expected:
            failures.append("%s\n  input    %s\n  expected %s\n  actual   %s" % (name, data.hex(), expected, got))
    seen = {decode(d)[1] for _, d, _ in cases if decode(d)[0] == "ok"}
    if seen != set(range(len(MESSAGES))):
        failures.append("kinds not covered: %s" % sorted(set(range(len(MESSAGES))) - seen))
    for f in failures[:20]:
        print("FAIL", f)
    print("%d cases, %d failures" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
