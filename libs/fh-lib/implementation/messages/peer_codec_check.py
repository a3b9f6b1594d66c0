#!/usr/bin/env python3
"""Checks the binary records of the 18 peer messages against a struct model.

The model below is written from the record layout (little-endian type index,
then the body: fixed-width numbers as their bytes, bool one byte, strings and
vectors a 64-bit count followed by the elements). The corpus holds the worked
examples, edge cases and 1,000 random messages of all 18 kinds; each goes
through our codec (the probe decodes and encodes again) and must come back
byte for byte, with every field read into the member of its name.
"""
import random
import struct
import subprocess
import sys

PROBE = sys.argv[1]

FIXED = {"u8": "<B", "u16": "<H", "u32": "<I", "u64": "<Q", "i16": "<h", "i32": "<i"}

FILE_INFO = [("mNumber", "u64"), ("mPath", "str"), ("mFileSize", "u64"), ("mPermissions", "u16")]

# Index order is the order of the message set.
MESSAGES = [
    ("SelectActiveDisplay", [("mIndex", "u32")]),
    ("ClientDisplayConfigurationChanged", [("mDisplayCount", "u32"), ("mActiveIndex", "u32")]),
    ("StreamInfoUpdated", [("mIndex", "u32"), ("mName", "str"), ("mSpare1", "u32"), ("mSpare2", "u32"),
                           ("mX", "i32"), ("mY", "i32"), ("mWidth", "u32"), ("mHeight", "u32"),
                           ("mScale", "u32")]),
    ("PacketGenerated", [("mData", "bytes")]),
    ("ProvideClipboard", [("mMimeTypes", "strs")]),
    ("RequestData", [("mMimeType", "str")]),
    ("ChunksInfo", [("mMimeType", "str"), ("mChunkCount", "u64"), ("mIsLast", "bool")]),
    ("SendChunk", [("mData", "bytes")]),
    ("FilesList", [("mFiles", "files"), ("mTotalSize", "u64"), ("mSessionId", "u64")]),
    ("FileDataChunk", [("mFileNumber", "u64"), ("mData", "bytes"), ("mEof", "bool"), ("mLastInBlock", "bool")]),
    ("FileDataChunkAck", [("mFileNumber", "u64")]),
    ("FileCopyMessage", [("mCode", "u8")]),
    ("RtpKeyframeRequest", []),
    ("MouseState", [("x", "i32"), ("y", "i32"), ("pressed", "bool"), ("button", "i32"), ("wheelDelta", "i16")]),
    ("MouseCursor", [("hotspotX", "i32"), ("hotspotY", "i32"), ("width", "i32"), ("height", "i32"),
                     ("mTexture", "bytes")]),
    ("KeyboardState", [("key", "u8"), ("pressed", "bool")]),
    ("RequestDownloadLogs", [("mDays", "i32")]),
    ("FileSendingSession", [("mSessionId", "u64"), ("mTarget", "i32")]),
]
INDEX = {name: i for i, (name, _) in enumerate(MESSAGES)}


# --- writing ---------------------------------------------------------------

def pack(kind, value):
    if kind in FIXED:
        return struct.pack(FIXED[kind], value)
    if kind == "bool":
        return struct.pack("<?", value)
    if kind in ("str", "bytes"):
        return struct.pack("<Q", len(value)) + value
    if kind == "strs":
        return struct.pack("<Q", len(value)) + b"".join(pack("str", s) for s in value)
    if kind == "files":
        return struct.pack("<Q", len(value)) + b"".join(
            b"".join(pack(k, f[n]) for n, k in FILE_INFO) for f in value)
    raise ValueError(kind)


def record(name, **fields):
    index = INDEX[name]
    return struct.pack("<I", index) + b"".join(pack(k, fields[n]) for n, k in MESSAGES[index][1])


# --- reading ---------------------------------------------------------------

class Short(Exception):
    pass


class Cursor:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n > len(self.data) - self.pos:
            raise Short()
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def read(self, kind):
        if kind in FIXED:
            return struct.unpack(FIXED[kind], self.take(struct.calcsize(FIXED[kind])))[0]
        if kind == "bool":
            return self.take(1)[0] != 0
        count = struct.unpack("<Q", self.take(8))[0]
        if kind in ("str", "bytes"):
            return self.take(count)
        # Each element takes at least 8 bytes (a string) or 26 (a file record).
        least = {"strs": 8, "files": 26}[kind]
        if count * least > len(self.data) - self.pos:
            raise Short()
        if kind == "strs":
            return [self.read("str") for _ in range(count)]
        return [{n: self.read(k) for n, k in FILE_INFO} for _ in range(count)]


def decode(data):
    """('error', type, index or None) or ('ok', index, fields, record bytes)."""
    cur = Cursor(data)
    try:
        index = cur.read("u32")
        if index >= len(MESSAGES):
            return ("error", 0, index)
        fields = {n: cur.read(k) for n, k in MESSAGES[index][1]}
    except Short:
        return ("error", 1, None)
    return ("ok", index, fields, record(MESSAGES[index][0], **fields))


# --- the probe's text form --------------------------------------------------

def show(kind, value):
    if kind in FIXED:
        return str(value)
    if kind == "bool":
        return "1" if value else "0"
    if kind in ("str", "bytes"):
        return value.hex() if value else "-"
    if kind == "strs":
        return "[" + ",".join(show("str", s) for s in value) + "]"
    if kind == "files":
        return "[" + ",".join("{" + ";".join("%s=%s" % (n, show(k, f[n])) for n, k in FILE_INFO) + "}"
                              for f in value) + "]"
    raise ValueError(kind)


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
