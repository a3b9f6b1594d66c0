#!/usr/bin/env python3
"""Compares the library's number texts with Python's formatting and parsing.

Doubles must read as Python's '%.15g', floats as '%.7g' of the float's value,
and the view parser must give the same double as Python's float() for texts
in the '%.17e' form and plain decimal forms.
"""
import random
import struct
import subprocess
import sys


def random_double(rng):
    while True:
        kind = rng.random()
        if kind < 0.5:
            value = struct.unpack('<d', struct.pack('<Q', rng.getrandbits(64)))[0]
        elif kind < 0.8:
            value = rng.uniform(-1e6, 1e6)
        else:
            value = float(rng.randint(-10**12, 10**12)) / 10 ** rng.randint(0, 12)
        if value == value:  # NaN signs print differently; leave them out
            return value


def main(tool):
    rng = random.Random(20261213)
    requests, expected = [], []
    for _ in range(3000):
        value = random_double(rng)
        bits = struct.unpack('<Q', struct.pack('<d', value))[0]
        requests.append('d %016x' % bits)
        expected.append(('double %r' % value, '%.15g' % value))
    for _ in range(3000):
        bits = rng.getrandbits(32)
        value = struct.unpack('<f', struct.pack('<I', bits))[0]
        if value != value:
            continue
        requests.append('f %08x' % bits)
        expected.append(('float %r' % value, '%.7g' % value))
    for _ in range(3000):
        value = random_double(rng)
        if value in (float('inf'), float('-inf')):
            continue
        for text in ('%.17e' % value, '%.6f' % value):
            requests.append('p ' + text)
            parsed = float(text)
            expected.append(('parse %s' % text, '%016x' % struct.unpack('<Q', struct.pack('<d', parsed))[0]))
    out = subprocess.run([tool], input='\n'.join(requests) + '\n', capture_output=True, text=True, check=True)
    answers = out.stdout.splitlines()
    if len(answers) != len(expected):
        print('expected %d answers, got %d' % (len(expected), len(answers)))
        return 1
    failures = 0
    for (name, want), got in zip(expected, answers):
        if want != got:
            failures += 1
            if failures <= 20:
                print('%s: expected %r, got %r' % (name, want, got))
    print('%d cases, %d differ' % (len(expected), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
