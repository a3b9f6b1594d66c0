#!/usr/bin/env python3
"""The compressed form of byte buffers against Python's zlib at level 7.

Our compressed form must be byte-identical to an 8-byte little-endian length
followed by zlib.compress(data, 7), and our reader must take Python's form.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

PROBE = sys.argv[1]


def run(op, data, folder):
    src = os.path.join(folder, "in.bin")
    dst = os.path.join(folder, "out.bin")
    with open(src, "wb") as f:
        f.write(data)
    if os.path.exists(dst):
        os.remove(dst)
    rc = subprocess.run([PROBE, op, src, dst], timeout=60, capture_output=True).returncode
    if rc != 0:
        return None
    with open(dst, "rb") as f:
        return f.read()


def python_form(data):
    if not data:
        return bytes(8)
    return struct.pack("<Q", len(data)) + zlib.compress(data, 7)


def main():
    rng = random.Random(18)
    cases = {
        "empty": b"",
        "one byte": b"x",
        "text": "Привет, оператор! ".encode() * 500,
        "random": bytes(rng.getrandbits(8) for _ in range(70000)),
        "zeros 1 MiB": bytes(1 << 20),
        "mixed 300 KiB": bytes(rng.choice(b"abcd\x00\xff") for _ in range(300 * 1024)),
    }
    failures = []
    with tempfile.TemporaryDirectory(prefix="devices_codecs_zlib_") as folder:
        for name, data in cases.items():
            expected = python_form(data)
            ours = run("compress", data, folder)
            if ours != expected:
                failures.append(f"{name}: compress differs (ours {None if ours is None else ours[:16].hex()}, "
                                f"python {expected[:16].hex()}, sizes {None if ours is None else len(ours)} "
                                f"vs {len(expected)})")
            back = run("decompress", expected, folder)
            if back != data:
                failures.append(f"{name}: decompressing python's form gave "
                                f"{None if back is None else len(back)} bytes instead of {len(data)}")
        # Python's reader takes our form as well.
        data = cases["text"]
        ours = run("compress", data, folder)
        if ours is None or zlib.decompress(ours[8:]) != data or struct.unpack("<Q", ours[:8])[0] != len(data):
            failures.append("python cannot read our form")
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
