"""Our text form of dynamic values against Python's json module.

2,000 random documents go both ways through the helper: Python writes them,
our reader reads them and our writer writes them back, Python reads that and
must get the same values (ints stay ints, floats floats). Documents without
floats must also match Python's compact, key-sorted text exactly.

Deliberate differences of our form, kept out of the random documents: NaN
and the infinities, duplicate keys (our reader keeps the first), \\u escapes
of surrogate pairs (our reader does not pair them) and anything after the
value (not examined).
"""
import json
import random
import re
import subprocess
import sys

TOOL = sys.argv[1]
rng = random.Random(20261213)

CHARS = ("abcxyz ABC019_-/", "\"\\", "\t\n\r\b\f\x00\x01\x1f\x7f", "жЖёЁ№€", "é中\u2028\ufffd", "\U0001F600\U00010348")


def text(allow_astral):
    n = rng.randint(0, 12)
    pools = CHARS if allow_astral else CHARS[:-1]
    return "".join(rng.choice(rng.choice(pools)) for _ in range(n))


def number(with_floats):
    kind = rng.randint(0, 4 if with_floats else 2)
    if kind == 0:
        return rng.randint(-1000, 1000)
    if kind == 1:
        return rng.randint(-(2 ** 63), 2 ** 63 - 1)
    if kind == 2:
        return rng.choice([0, -1, 2 ** 63 - 1, -(2 ** 63)])
    if kind == 3:
        return float("%.12e" % rng.uniform(-1e6, 1e6))
    return float("%.9ge%d" % (rng.random(), rng.randint(-300, 300)))


def value(depth, with_floats, astral):
    kind = rng.randint(0, 6 if depth < 4 else 3)
    if kind == 0:
        return None
    if kind == 1:
        return rng.choice([True, False])
    if kind == 2:
        return number(with_floats)
    if kind == 3:
        return text(astral)
    if kind == 4:
        return [value(depth + 1, with_floats, astral) for _ in range(rng.randint(0, 5))]
    return {text(astral): value(depth + 1, with_floats, astral) for _ in range(rng.randint(0, 5))}


def same(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return a == b


ESCAPE = re.compile(r"(\\\\)|\\u00([0-9a-f]{2})")


def python_compact(doc):
    text_ = json.dumps(doc, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
    return ESCAPE.sub(lambda m: m.group(1) or "\\u00" + m.group(2).upper(), text_)


docs = []
for i in range(2000):
    with_floats = i % 2 == 0
    astral = i % 3 != 0
    doc = value(0, with_floats, astral)
    # Python's ASCII form escapes astral characters as surrogate pairs,
    # which our reader keeps unpaired: that form only for the other documents.
    ensure_ascii = not astral and i % 4 == 1
    docs.append((doc, json.dumps(doc, ensure_ascii=ensure_ascii), with_floats))

stdin = "".join(line + "\n" for _, line, _ in docs).encode("utf-8")
out = subprocess.run([TOOL], input=stdin, capture_output=True, check=True, timeout=120).stdout
lines = out.decode("utf-8").split("\n")[:-1]
assert len(lines) == len(docs), "expected %d lines, got %d" % (len(docs), len(lines))

failures = 0
for n, ((doc, sent, with_floats), got) in enumerate(zip(docs, lines)):
    problem = None
    if got.startswith("ERR"):
        problem = "refused: " + got
    elif not same(json.loads(got), doc):
        problem = "values differ"
    elif not with_floats and got != python_compact(doc):
        problem = "text differs from Python's\n  ours:   %r\n  Python: %r" % (got, python_compact(doc))
    if problem:
        failures += 1
        if failures <= 5:
            print("document %d: %s\n  sent: %r\n  got:  %r" % (n, problem, sent, got))
print("%d documents, %d failures" % (len(docs), failures))
sys.exit(1 if failures else 0)
