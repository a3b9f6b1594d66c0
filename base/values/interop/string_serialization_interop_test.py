"""Binary forms of strings against byte vectors built with struct and codecs.

Random texts go to the helper in each form; the bytes it writes must equal
a little-endian 32-bit length followed by the text's bytes: as they are,
UTF-32LE, CP1251, or UTF-8 followed by the marker byte 0x98. Three-state
flags must be their 64-bit word (8 bytes, little-endian); a sort entry its
name as a wide text (raw, or CP1251 when narrow) and then its two flags as
32-bit little-endian integers.
"""
import codecs
import random
import struct
import subprocess
import sys

TOOL = sys.argv[1]
rng = random.Random(27)
CP1251_CHARS = "abcXYZ 019\"\\\t\n\x00АБВабвЁё№€—«»"
ANY_CHARS = CP1251_CHARS + "é中\U0001F600\uffff"


def text(chars):
    return "".join(rng.choice(chars) for _ in range(rng.randint(0, 40)))


def expected(form, t, extra=None):
    if form == "flags":
        return struct.pack("<Q", int(t))
    if form == "sort":
        o, l, narrow = extra
        return expected("cp1251" if narrow else "raw", t) + struct.pack("<ii", o, l)
    if form == "bytes":
        body = t.encode("utf-8")
    elif form == "raw":
        body = codecs.encode(t, "utf-32-le")
    elif form == "cp1251":
        body = codecs.encode(t, "cp1251")
    else:
        body = codecs.encode(t, "utf-8") + b"\x98"
    return struct.pack("<I", len(body)) + body


cases = []
for _ in range(500):
    form = rng.choice(["bytes", "raw", "cp1251", "utf8"])
    cases.append((form, text(CP1251_CHARS if form == "cp1251" else ANY_CHARS), None))
for word in [0, 9, 2**63, 2**64 - 1] + [rng.getrandbits(64) for _ in range(50)]:
    cases.append(("flags", str(word), None))
for _ in range(100):
    narrow = rng.randint(0, 1)
    extra = (rng.choice([0, 1, -1, 2**31 - 1, -2**31]), rng.choice([0, 1, 7]), narrow)
    cases.append(("sort", text(CP1251_CHARS if narrow else ANY_CHARS), extra))


def line(form, t, extra):
    head = "" if extra is None else " %d %d %d" % extra
    return "%s%s %s\n" % (form, head, t.encode("utf-8").hex())


stdin = "".join(line(*c) for c in cases).encode()
out = subprocess.run([TOOL, "bin"], input=stdin, capture_output=True, check=True, timeout=120).stdout.decode()
lines = out.split("\n")[:-1]
assert len(lines) == len(cases), (len(lines), len(cases))
failures = 0
for (form, t, extra), got in zip(cases, lines):
    want = expected(form, t, extra).hex()
    if got != want:
        failures += 1
        if failures <= 5:
            print("%s %r:\n  expected %s\n  got      %s" % (form, t, want, got))
print("%d texts, %d failures" % (len(cases), failures))
sys.exit(1 if failures else 0)
