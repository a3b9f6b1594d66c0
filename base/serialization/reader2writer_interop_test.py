#!/usr/bin/env python3
"""Checks that Reader2Writer through the JSON adapter reproduces documents.

Seeded random JSON documents (nested objects and arrays, 64-bit integers,
doubles, strings with escapes and characters outside the BMP, booleans,
null, member order and repeated keys) are written by Python's json module,
copied by the probe and read back by json: the copy must equal the original
value for value, with integers and floats kept apart and members kept in
order.
"""
import json
import math
import random
import subprocess
import sys

ALPHABET = "az AZ09\"\\/\b\f\n\r\t\u0001\u001f\u00e9\u0436\u4e2d\U0001f600\u2028"


def rand_string(rng):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 8)))


def rand_number(rng):
    kind = rng.randint(0, 5)
    if kind == 0:
        return rng.randint(-(2 ** 63), 2 ** 63 - 1)
    if kind == 1:
        return rng.randint(-1000, 1000)
    if kind == 2:
        return rng.uniform(-1e6, 1e6)
    if kind == 3:
        return rng.choice([0.0, -0.0, 1.5, 1e300, -1e-300, 5e-324, 2.0 ** 63, 0.1, 1 / 3])
    if kind == 4:
        return math.ldexp(rng.random(), rng.randint(-1000, 1000))
    return rng.choice([2 ** 63 - 1, -(2 ** 63), 0])


def rand_value(rng, depth):
    kind = rng.randint(0, 6 if depth < 5 else 4)
    if kind == 0:
        return None
    if kind == 1:
        return rng.choice([True, False])
    if kind == 2:
        return rand_number(rng)
    if kind in (3, 4):
        return rand_string(rng)
    if kind == 5:
        return [rand_value(rng, depth + 1) for _ in range(rng.randint(0, 5))]
    # Objects as pair lists, so that repeated keys and order survive.
    return ("object", [(rand_string(rng), rand_value(rng, depth + 1)) for _ in range(rng.randint(0, 5))])


def dump(value):
    if isinstance(value, tuple):
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + dump(v) for k, v in value[1]) + "}"
    if isinstance(value, list):
        return "[" + ",".join(dump(v) for v in value) + "]"
    return json.dumps(value, ensure_ascii=False)


def load(text):
    return json.loads(text, object_pairs_hook=lambda pairs: ("object", [list(p) for p in pairs]))


def same(a, b):
    if isinstance(a, tuple) or isinstance(b, tuple):
        return (isinstance(a, tuple) and isinstance(b, tuple) and len(a[1]) == len(b[1]) and
                all(ka == kb and same(va, vb) for (ka, va), (kb, vb) in zip(a[1], b[1])))
    if isinstance(a, list) or isinstance(b, list):
        return (isinstance(a, list) and isinstance(b, list) and len(a) == len(b) and
                all(same(x, y) for x, y in zip(a, b)))
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return a == b and math.copysign(1, a) == math.copysign(1, b)
    return a == b


def main(probe):
    rng = random.Random(20261214)
    fixed = ["null", "{}", "[]", "[[],{}]", "{\"a\":1,\"a\":2}", "\"\\u00e9\\ud83d\\ude00\"",
             "{\"b\":1,\"a\":{\"c\":[true,false,null]}}", "-0.0", "9223372036854775807", "1e300"]
    docs = [load(t) for t in fixed] + [rand_value(rng, 0) for _ in range(3000)]
    lines = [dump(d) for d in docs]
    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         encoding="utf-8", timeout=60, check=True).stdout.split("\n")
    failures = 0
    for doc, line, copy in zip(docs, lines, out):
        if copy == "error" or not same(doc, load(copy)):
            failures += 1
            if failures <= 5:
                print("differs:\n  sent %s\n  got  %s" % (line, copy))
    print("%d passed, %d failed" % (len(docs) - failures, failures))
    return 1 if failures or len(out) < len(docs) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
