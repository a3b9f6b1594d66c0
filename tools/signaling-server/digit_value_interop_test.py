#!/usr/bin/env python3
"""Our reading of digits (digit_value.cpp, printed by digit_value_probe) against
Python's unicodedata, for every code point: the decimal digits of category Nd
and the characters that NFKC makes one of them, each with its value.

usage: digit_value_interop_test.py <digit_value_probe>
"""
import os
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from digit_table import digit_value  # noqa: E402


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True, timeout=300).stdout
    ours = {}
    for line in out.split("\n"):
        if line:
            code_point, value = line.split()
            ours[int(code_point, 16)] = int(value)
    theirs = {cp: digit_value(cp) for cp in range(0x110000) if digit_value(cp) is not None}
    differ = sorted(set(ours) | set(theirs))
    differ = [cp for cp in differ if ours.get(cp) != theirs.get(cp)]
    for cp in differ[:40]:
        print("U+%04X %s: ours %s, unicodedata %s" % (cp, unicodedata.name(chr(cp), "?"), ours.get(cp),
                                                      theirs.get(cp)))
    print("%d digits read, %d differ (Unicode %s)" % (len(ours), len(differ), unicodedata.unidata_version))
    # The spellings the code book's tests use are among them.
    for zero in (0x30, 0xFF10, 0x0660, 0x0966, 0x1D7CE):
        if any(theirs.get(zero + d) != d for d in range(10)):
            print("U+%04X..U+%04X are not the digits 0-9" % (zero, zero + 9))
            return 1
    return 1 if differ or not ours else 0


if __name__ == "__main__":
    sys.exit(main())
