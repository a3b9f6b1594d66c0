#!/usr/bin/env python3
"""Checks the signaling messages' JSON form against Python's json module.

Encoding: each of our 24 messages must equal, byte for byte, the pretty form
that json.dumps gives for the document built here from the message layout
(index in "value0", message in "value1", record members "value<k>", optionals
as {"nullopt", "data"}), with the writer's upper-case \\u escapes.
Decoding: a table of lenient and malformed frames, each with the message it
must decode to (compared as our re-encoding), the error, or a throw.
"""
import json
import re
import subprocess
import sys

PROBE = sys.argv[1]


def rec(*values):
    return {"value%d" % k: v for k, v in enumerate(values)}


def opt(value=None):
    return {"nullopt": True} if value is None else {"nullopt": False, "data": value}


def doc(index, message):
    return rec(index, message)


def pretty(obj):
    text = json.dumps(obj, indent=4, ensure_ascii=False)
    return re.sub(r"\\u00([0-9a-f]{2})", lambda m: "\\u00" + m.group(1).upper(), text).encode("utf-8")


PROFILE = rec('Анна "Q" \\ Test', "Line\nTab\tBack\bFeed\fRet\r\x01\x1f\x7f/", "", opt("file:///tmp/photo.png"))
PROFILE_NO_PHOTO = rec(PROFILE["value0"], PROFILE["value1"], "", opt())
TURN = rec("127.0.0.1", 65535, "user", 'p"w', 2)
PEER = rec("op-1", {}, opt(PROFILE))


def relay(payload):
    return rec("a", "b", payload)


EXPECTED = [
    doc(0, {}),
    doc(1, rec("0123456789abcdef0123456789abcdef0123")),
    doc(2, rec("сеанс-1")),
    doc(3, rec(opt())),
    doc(4, relay(rec(PEER, TURN))),
    doc(5, relay(rec(1))),
    doc(6, relay({})),
    doc(7, relay(rec("v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n", 1, -1))),
    doc(8, relay(rec("candidate:1 1 UDP 1 127.0.0.1 5000 typ host", "0"))),
    doc(9, rec(7)),
    doc(10, rec("client-7")),
    doc(11, rec(rec("c", {}, opt()))),
    doc(12, {}),
    doc(13, rec(TURN)),
    doc(14, relay(rec(TURN))),
    doc(15, {}),
    doc(16, {}),
    doc(17, {}),
    doc(18, rec("one", "two")),
    doc(19, relay({})),
    doc(20, relay(rec(opt(PROFILE_NO_PHOTO)))),
    doc(21, rec(3)),
    doc(22, rec("123-456", True, "")),
    doc(23, rec(["g1", "g2"], "text")),
    doc(23, rec([], "")),
]


def read_frames(data):
    frames, pos = [], 0
    while pos < len(data):
        nl = data.index(b"\n", pos)
        n = int(data[pos:nl])
        frames.append(data[nl + 1:nl + 1 + n])
        pos = nl + 1 + n + 1
    return frames


def check_encoding():
    out = subprocess.run([PROBE, "encode"], check=True, capture_output=True, timeout=60).stdout
    frames = read_frames(out)
    failures = 0
    if len(frames) != len(EXPECTED):
        print("encode: %d frames, expected %d" % (len(frames), len(EXPECTED)))
        return 1
    for got, obj in zip(frames, EXPECTED):
        want = pretty(obj)
        if got != want:
            failures += 1
            print("encode: message %d differs\n--- expected\n%s\n--- actual\n%s" % (obj["value0"], want, got))
        elif json.loads(got.decode("utf-8")) != obj:
            failures += 1
            print("encode: message %d does not read back in Python" % obj["value0"])
    return failures


def msg(obj):
    return ("ok", pretty(obj))


def err(kind, index=None):
    return ("error", "%d %s" % (kind, "null" if index is None else index))


THROW = ("throw", "rapidjson internal assertion failure: IsObject()")
UNKNOWN, FAILED = 0, 1
PONG = doc(16, {})
PROFILE_TEXT = json.dumps(PROFILE, ensure_ascii=False)

DECODE_CASES = [
    ("root array", "[16, {}]", msg(PONG)),
    ("any member names", '{"a": 16, "b": {}}', msg(PONG)),
    ("white space around the root", '\t\r\n {"value0": 16, "value1": {}} \n', msg(PONG)),
    ("extra root member skipped", '{"value0": 16, "value1": {}, "value2": 5}', msg(PONG)),
    ("index 24", '{"value0": 24, "value1": {}}', err(UNKNOWN, 24)),
    ("largest index", "[4294967295, {}]", err(UNKNOWN, 4294967295)),
    ("negative index", "[-1, {}]", err(FAILED)),
    ("fractional index", "[3.0, {}]", err(FAILED)),
    ("index beyond 32 bits", "[4294967296, {}]", err(FAILED)),
    ("string index", '["16", {}]', err(FAILED)),
    ("bool index", "[true, {}]", err(FAILED)),
    ("empty root object", "{}", err(FAILED)),
    ("empty root array", "[]", err(FAILED)),
    ("index without message", "[16]", err(FAILED)),
    ("message not a record", "[16, 5]", err(FAILED)),
    ("number", "42", THROW),
    ("empty text", "", THROW),
    ("string root", '"x"', THROW),
    ("null root", "null", THROW),
    ("trailing garbage", "[16, {}] x", THROW),
    ("comment", "[16, {}] // c", THROW),
    ("broken json", '{"value0": 16, ', THROW),
    ("port 65536 keeps the low bits", '[13, [["h", 65536, "u", "p", 0]]]', msg(doc(13, rec(rec("h", 0, "u", "p", 0))))),
    ("port 65537", '[13, [["h", 65537, "u", "p", 0]]]', msg(doc(13, rec(rec("h", 1, "u", "p", 0))))),
    ("escaped NUL cuts the string", '[1, {"value0": "ab\\u0000cd"}]', msg(doc(1, rec("ab")))),
    ("record members beyond the needed skipped", '[1, {"x": "id", "y": 5}]', msg(doc(1, rec("id")))),
    ("record with too few members", '[8, ["a", "b", ["line"]]]', err(FAILED)),
    ("wrong member kind", '[1, {"value0": 5}]', err(FAILED)),
    ("int32 overflow", '[5, ["a", "b", [2147483648]]]', err(FAILED)),
    ("negative int32", '[5, ["a", "b", [-5]]]', msg(doc(5, relay(rec(-5))))),
    ("bool must be a literal", '[22, ["g", 1, ""]]', err(FAILED)),
    ("data before nullopt", '[3, [{"data": %s, "nullopt": false}]]' % PROFILE_TEXT, msg(doc(3, rec(opt(PROFILE))))),
    ("nullopt true ignores data", '[3, [{"nullopt": true, "data": 5}]]', msg(doc(3, rec(opt())))),
    ("optional without nullopt", '[3, [{"data": %s}]]' % PROFILE_TEXT, err(FAILED)),
    ("nullopt false without data", '[3, [{"nullopt": false}]]', err(FAILED)),
    ("optional as an array", '[3, [[false, %s]]]' % PROFILE_TEXT, err(FAILED)),
    ("reserved record ignores its content", '[11, [["c", [1, 2], {"nullopt": true}]]]', msg(doc(11, rec(rec("c", {}, opt()))))),
    ("string list must be an array", '[23, [{"a": "g"}, "t"]]', err(FAILED)),
    ("string list of strings only", '[23, [["g", 5], "t"]]', err(FAILED)),
    ("connection type only on the wire", '[21, [3]]', msg(doc(21, rec(3)))),
    ("deep nesting", "[" * 100000 + "]" * 100000, err(FAILED)),
]


def check_decoding():
    stdin = b"".join(b"%d\n%s" % (len(text.encode("utf-8")), text.encode("utf-8")) for _, text, _ in DECODE_CASES)
    out = subprocess.run([PROBE, "decode"], input=stdin, check=True, capture_output=True, timeout=60).stdout
    failures, pos = 0, 0
    for name, text, (kind, want) in DECODE_CASES:
        nl = out.index(b"\n", pos)
        head = out[pos:nl].decode("utf-8")
        if head.startswith("ok "):
            n = int(head[3:])
            got = ("ok", out[nl + 1:nl + 1 + n])
            pos = nl + 1 + n + 1
        else:
            word, _, rest = head.partition(" ")
            got = (word, rest)
            pos = nl + 1
        if got != (kind, want):
            failures += 1
            print("decode %r: expected %r, actual %r" % (name, (kind, want), got))
    return failures


def main():
    failures = check_encoding() + check_decoding()
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
