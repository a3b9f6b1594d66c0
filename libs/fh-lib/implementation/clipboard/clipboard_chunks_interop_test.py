"""The clipboard chunk stream against Python's zlib: the joined chunks are the
length (u64 LE) followed by a zlib stream that inflates to the sent bytes;
every chunk but the last holds 262100 bytes."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

CHUNK = 262100


def check(probe, name, data, folder):
    src = os.path.join(folder, "in.bin")
    dst = os.path.join(folder, "out.bin")
    with open(src, "wb") as f:
        f.write(data)
    subprocess.run([probe, src, dst], check=True, timeout=60)
    with open(dst, "rb") as f:
        stream = f.read()
    count, last = struct.unpack_from("<QB", stream, 0)
    pos, chunks = 9, []
    while pos < len(stream):
        (size,) = struct.unpack_from("<Q", stream, pos)
        chunks.append(stream[pos + 8:pos + 8 + size])
        pos += 8 + size
    assert count == len(chunks), f"{name}: announced {count}, got {len(chunks)}"
    assert last == 1, name
    assert all(len(c) == CHUNK for c in chunks[:-1]), f"{name}: {[len(c) for c in chunks]}"
    assert 0 < len(chunks[-1]) <= CHUNK, name
    joined = b"".join(chunks)
    (declared,) = struct.unpack_from("<Q", joined, 0)
    assert declared == len(data), f"{name}: declared {declared}, sent {len(data)}"
    if not data:
        assert joined == bytes(8), f"{name}: {joined!r}"
    else:
        assert zlib.decompress(joined[8:]) == data, f"{name}: content differs"
    print(f"ok {name}: {len(data)} bytes in {count} chunk(s)")


def main():
    probe = sys.argv[1]
    rnd = random.Random(25)
    cases = [
        ("empty", b""),
        ("one byte", b"x"),
        ("utf-8 text", "Буфер обмена\n".encode() * 1000),
        ("incompressible 600000", rnd.randbytes(600000)),
        ("compressible 4 MiB", b"0123456789abcdef" * (1 << 18)),
    ]
    with tempfile.TemporaryDirectory(prefix="fh-clip-interop-") as folder:
        for name, data in cases:
            check(probe, name, data, folder)


if __name__ == "__main__":
    main()
