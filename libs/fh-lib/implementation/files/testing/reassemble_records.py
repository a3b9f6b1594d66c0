#!/usr/bin/env python3
"""Reassembles captured file-transfer records with Python's own zlib.

Reads a capture (each record: u64 LE length, then the record) of what a
sending side sent, rebuilds every listed file from its data chunks and
checks that each file's sha256 equals that of the source file under the
given root. Exit status 0 when every file matches.
"""
import hashlib
import os
import struct
import sys
import zlib

FILES_LIST, FILE_DATA_CHUNK = 8, 9


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        out = self.data[self.pos:self.pos + n]
        if len(out) != n:
            raise ValueError("short record")
        self.pos += n
        return out

    def u(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize(fmt)))[0]

    def blob(self):
        return self.take(self.u("Q"))


def main(capture, root):
    files, blocks, pending = {}, {}, {}
    with open(capture, "rb") as f:
        data = f.read()
    pos = 0
    while pos < len(data):
        (n,) = struct.unpack_from("<Q", data, pos)
        record = Reader(data[pos + 8:pos + 8 + n])
        pos += 8 + n
        index = record.u("I")
        if index == FILES_LIST:
            for _ in range(record.u("Q")):
                num, path = record.u("Q"), record.blob().decode("utf-8")
                size, perms = record.u("Q"), record.u("H")
                files[num] = (path, size, perms)
                blocks[num] = bytearray()
        elif index == FILE_DATA_CHUNK:
            num, piece = record.u("Q"), record.blob()
            eof, last = record.u("B"), record.u("B")
            pending.setdefault(num, bytearray()).extend(piece)
            if last:
                block = bytes(pending.pop(num))
                (declared,) = struct.unpack_from("<Q", block, 0)
                raw = zlib.decompress(block[8:]) if declared else b""
                if len(raw) != declared:
                    print(f"file {num}: block declares {declared}, inflates to {len(raw)}")
                    return 1
                blocks[num].extend(raw)
    if not files:
        print("no files listed")
        return 1
    failures = 0
    for num, (path, size, _perms) in sorted(files.items()):
        with open(os.path.join(root, path), "rb") as f:
            expected = hashlib.sha256(f.read()).hexdigest()
        actual = hashlib.sha256(bytes(blocks[num])).hexdigest()
        if actual != expected or len(blocks[num]) != size:
            print(f"{path}: sha256 {actual} != {expected} or size {len(blocks[num])} != {size}")
            failures += 1
    print(f"{len(files)} files reassembled, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
