#!/usr/bin/env python3
"""Checks the text and order of field values against Python's own.

UUID texts against the uuid module; the order of text arrays against
Python's comparison of str (code point by code point, a proper prefix
first); the order of UUID arrays against the order of their bytes.
"""
import random
import subprocess
import sys
import uuid


def main(tool):
    rng = random.Random(29)
    commands = []
    expected = []

    for _ in range(200):
        u = uuid.UUID(bytes=bytes(rng.getrandbits(8) for _ in range(16)))
        text = u.hex.upper() if rng.random() < 0.5 else str(u)
        commands.append("uuid " + text)
        expected.append(str(u))

    alphabet = ["a", "b", "B", "z", "Я", "я", "ё", "\u00e9", "\U0001F600", "\u4e00", "\\", '"', " ", ","]
    for _ in range(200):
        words = ["".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 5)))
                 for _ in range(rng.randrange(0, 12))]
        quote = lambda w: '"' + w.replace("\\", "\\\\").replace('"', '\\"') + '"'
        commands.append("sort-text " + ",".join(quote(w) for w in words))
        expected.append(",".join(quote(w) for w in sorted(words)))

    for _ in range(100):
        ids = [uuid.UUID(bytes=bytes(rng.getrandbits(8) for _ in range(16))) for _ in range(rng.randrange(1, 10))]
        commands.append("sort-uuid " + ",".join(str(u) for u in ids))
        expected.append(",".join(str(u) for u in sorted(ids, key=lambda u: u.bytes)))

    out = subprocess.run([tool], input="\n".join(commands) + "\n", capture_output=True, text=True,
                         encoding="utf-8", timeout=60, check=True).stdout.split("\n")
    failures = 0
    for command, want, got in zip(commands, expected, out):
        if want != got:
            failures += 1
            print(f"{command!r}: expected {want!r}, got {got!r}")
    if len(out) < len(commands):
        print(f"tool answered {len(out)} of {len(commands)} commands")
        failures += 1
    print(f"{len(commands)} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
