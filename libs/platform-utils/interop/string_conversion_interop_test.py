#!/usr/bin/env python3
"""UTF-8 <-> UTF-16 units of the string converter against Python's codecs:
valid text gives exactly Python's UTF-16 code units and comes back to the same
bytes; bytes that Python's strict UTF-8 decoder refuses fall back to one
character per byte (read as signed), and units that its strict UTF-16
decoder refuses fall back to one byte per unit (the low 8 bits)."""
import os
import random
import subprocess
import sys
import tempfile

PROBE = sys.argv[1]


def units_of(text):
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def random_text(rng):
    pools = [(0x20, 0x7E), (0xA0, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFD), (0x10000, 0x10FFFF)]
    out = []
    for _ in range(rng.randint(1, 12)):
        lo, hi = rng.choice(pools)
        out.append(chr(rng.randint(lo, hi)))
    return "".join(out)


def main():
    rng = random.Random(18)
    valid = [random_text(rng) for _ in range(300)] + ["A\U0001F600", "\u041f\u0440\u0438", "\uffff", "\U0010ffff"]
    invalid = [bytes.fromhex(h) for h in ["c328", "e282", "c0af", "eda080", "f4908080", "80", "fe", "61ff62"]]
    invalid += [bytes(rng.randint(0x80, 0xFF) for _ in range(rng.randint(1, 6))) for _ in range(100)]
    invalid = [b for b in invalid if not _decodes(b)]

    lone = [[0xDC00], [0x61, 0xD83D], [0xD83D, 0x62], [0xDE00, 0xD83D], [0x41, 0xDFFF, 0x42]]
    lone += [[rng.randint(0xD800, 0xDFFF)] + [rng.randint(0x20, 0x7E)] for _ in range(50)]
    lone = [u for u in lone if not _decodes_units(u)]

    lines = []
    for text in valid:
        lines.append("8 " + text.encode("utf-8").hex())
        lines.append("16 " + " ".join(str(u) for u in units_of(text)))
    for data in invalid:
        lines.append("8 " + data.hex())
    for units in lone:
        lines.append("16 " + " ".join(str(u) for u in units))

    with tempfile.TemporaryDirectory(prefix="string_conversion_interop_") as data_dir:
        env = dict(os.environ, VURI_DATADIR=data_dir)
        out = subprocess.run([PROBE], input="\n".join(lines) + "\n", capture_output=True, text=True,
                             env=env, timeout=60, check=True).stdout.split("\n")

    failures = []
    row = 0
    for text in valid:
        got_units = [int(x) for x in out[row].split()]
        if got_units != units_of(text):
            failures.append(f"{text!r}: units {got_units} != {units_of(text)}")
        if out[row + 1] != text.encode("utf-8").hex():
            failures.append(f"{text!r}: back {out[row + 1]} != {text.encode('utf-8').hex()}")
        row += 2
    for data in invalid:
        want = [b - 256 if b >= 128 else b for b in data]
        got = [int(x) for x in out[row].split()]
        if got != want:
            failures.append(f"{data.hex()}: {got} != {want}")
        row += 1
    for units in lone:
        want = bytes(u & 0xFF for u in units).hex()
        if out[row] != want:
            failures.append(f"{units}: {out[row]} != {want}")
        row += 1
    for failure in failures[:20]:
        print(failure)
    print(f"{len(valid)} valid, {len(invalid)} invalid bytes, {len(lone)} unpaired, {len(failures)} failures")
    return 1 if failures else 0


def _decodes_units(units):
    try:
        b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le")
        return True
    except UnicodeDecodeError:
        return False


def _decodes(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


if __name__ == "__main__":
    sys.exit(main())
