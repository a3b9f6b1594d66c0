#!/usr/bin/env python3
"""Checks the cluster description parser against Python's json module.

A description is valid when it is empty, or when it is a JSON array whose
elements are all non-empty strings; its nodes are the distinct strings in
code-point order. Fixed cases and seeded random texts built from JSON
fragments are sent to the probe program, and its answers are compared with
what json.loads makes of the same texts.
"""
import json
import random
import subprocess
import sys

FIXED = [
    "", "[]", " [ ] ", "[\"a\"]", "[\"b\",\"a\",\"b\"]", "[\"\"]", "{}", "\"a\"", "null",
    "[\"a\",]", "[,\"a\"]", "[\"a\"] x", "[\"\\u0443\\u0437\"]", "[\"узел\", \"node:80\"]",
    "[\"a\\tb\"]", "[\"a\tb\"]", "[1]", "[[\"a\"]]", "[\"a\" \"b\"]", "\n[\"a\"]\r\n", "[\"\\\"\"]",
    "[\"a\\/b\"]", "[\"\\x\"]", "[true]", " ",
]

FRAGMENTS = ["[", "]", ",", " ", "\"a\"", "\"\"", "\"узел\"", "\"\\u0431\"", "1", "null",
             "{", "}", ":", "\"b\\n\"", "\"c", "\t", "\"10.0.0.1:80\""]


def expected(text):
    if text == "":
        return "ok"
    try:
        value = json.loads(text)
    except ValueError:
        return "error"
    if not isinstance(value, list) or not all(isinstance(x, str) and x for x in value):
        return "error"
    nodes = sorted(set(value))
    return " ".join(["ok"] + [",".join("%x" % ord(c) for c in node) for node in nodes])


def main(probe):
    rng = random.Random(20261213)
    cases = list(FIXED)
    for _ in range(3000):
        body = "".join(rng.choice(FRAGMENTS) for _ in range(rng.randint(1, 7)))
        cases.append(("[" + body + "]") if rng.random() < 0.6 else body)
    payload = "".join(" ".join("%x" % ord(c) for c in case) + "\n" for case in cases)
    out = subprocess.run([probe], input=payload, capture_output=True, text=True, check=True,
                         timeout=60).stdout.splitlines()
    if len(out) != len(cases):
        print("probe answered %d lines for %d cases" % (len(out), len(cases)))
        return 1
    failures = 0
    for case, actual in zip(cases, out):
        want = expected(case)
        if actual != want:
            failures += 1
            if failures <= 20:
                print("case %r: expected %r, actual %r" % (case, want, actual))
    valid = sum(1 for case in cases if expected(case) != "error")
    print("%d cases (%d valid), %d differences" % (len(cases), valid, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
