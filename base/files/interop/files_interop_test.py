"""Checks the file services against Python's own os.walk, zlib, gzip and zipfile and the zip and unzip tools."""

import gzip
import os
import random
import re
import subprocess
import sys
import stat
import tempfile
import time
import zipfile
import zlib

TOOL = sys.argv[1]
failures = []


def check(name, expected, actual):
    if expected != actual:
        failures.append(name)
        print(f"FAIL {name}:\n  expected {expected!r:.300}\n  actual   {actual!r:.300}")


class Batch:
    """Commands run by one start of the tool (each start costs more than most commands)."""

    def __init__(self, work, label):
        self.work = work
        self.label = label
        self.commands = []

    def add(self, *args):
        """Queues a command; returns its number."""
        self.commands.append([str(a) for a in args])
        return len(self.commands) - 1

    def run(self):
        """Runs the queued commands; returns the standard output of each."""
        outputs = [os.path.join(self.work, f"{self.label}-{i}.out") for i in range(len(self.commands))]
        listing = os.path.join(self.work, f"{self.label}.commands")
        with open(listing, "w", encoding="utf-8") as f:
            for out, args in zip(outputs, self.commands):
                f.write("\t".join([out, *args]) + "\n")
        result = subprocess.run([TOOL, "batch", listing], capture_output=True, timeout=300)
        codes = result.stdout.decode().split()
        if result.returncode != 0 or len(codes) != len(self.commands):
            raise RuntimeError(f"{self.label}: {result.stderr.decode(errors='replace')}")
        for args, code in zip(self.commands, codes):
            check(f"{self.label} result of {' '.join(args)}", "0", code)
        return [read(out) for out in outputs]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def samples():
    rnd = random.Random(11)
    return {
        "empty": b"",
        "one byte": b"a",
        "text": ("Журнал событий, строка %d\n" * 1).encode() * 5000,
        "random": bytes(rnd.getrandbits(8) for _ in range(50000)),
        "mixed": b"".join(bytes([rnd.randrange(4)]) * rnd.randrange(1, 40) for _ in range(20000)),
    }


def check_zlib(work):
    batch = Batch(work, "zlib")
    cases = []
    for i, (name, data) in enumerate(samples().items()):
        src = os.path.join(work, f"zlib-in-{i}")
        write(src, data)
        for level in (-1, 0, 9):
            out = os.path.join(work, f"zlib-out-{i}-{level}")
            batch.add("zlib-compress", src, out, level)
            cases.append((name, data, level, out))
        if data:
            packed = os.path.join(work, f"zlib-packed-{i}")
            write(packed, zlib.compress(data, 9))
            out = os.path.join(work, f"zlib-plain-{i}")
            batch.add("zlib-decompress", packed, out)
            cases.append((name, data, None, out))
    batch.run()
    for name, data, level, out in cases:
        if level is None:
            check(f"zlib python->ours {name}", data, read(out))
            continue
        ours = read(out)
        check(f"zlib ours->python {name} level {level}", data, zlib.decompress(ours) if ours else b"")
        # Stored blocks are cut differently by Python's buffering.
        if data and level != 0:
            check(f"zlib same bytes as compress2 {name} level {level}", zlib.compress(data, level), ours)


def check_gzip(work):
    batch = Batch(work, "gzip")
    cases = []
    for i, (name, data) in enumerate(samples().items()):
        src = os.path.join(work, f"gzip-in-{i}")
        write(src, data)
        for level in (-1, 9):
            out = os.path.join(work, f"gzip-file-{i}-{level}.gz")
            batch.add("gzip-file", src, out, level)
            cases.append((f"gzip file ours->python {name} level {level}", data, out, True))
        for option in (0, 2):
            out = os.path.join(work, f"gzip-stream-{i}-{option}.gz")
            batch.add("gzip-stream", src, out, option)
            cases.append((f"gzip stream ours->python {name} option {option}", data, out, True))
        packed = os.path.join(work, f"gzip-python-{i}.gz")
        write(packed, gzip.compress(data, 6))
        out = os.path.join(work, f"gzip-plain-{i}")
        batch.add("gunzip-stream", packed, out)
        cases.append((f"gzip python->ours {name}", data, out, False))
    batch.run()
    for label, data, out, packed in cases:
        check(label, data, gzip.decompress(read(out)) if packed else read(out))


def check_walk(work):
    root = os.path.join(work, "tree")
    names = ["a.log", "b.LOG", "c.txt", "a.log.bak", "Журнал.log", "sub/d.log", "sub/deep/e.Log",
             "sub/deep/f.zip", "other.log/g.txt", "other.log/h.log", "x y/z.log"]
    for n in names:
        path = os.path.join(root, n)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, b"x")
    os.makedirs(os.path.join(root, "empty.log"), exist_ok=True)
    expressions = (r".*\.log", r".*\.(log|zip)", r"[a-c]\..*", r"sub", r".*")
    batch = Batch(work, "walk")
    for expression in expressions:
        batch.add("walk", root, expression)
    outputs = batch.run()
    for expression, output in zip(expressions, outputs):
        pattern = re.compile(expression, re.IGNORECASE)
        expected = set()
        for folder, dirs, files in os.walk(root):
            for n in dirs + files:
                if pattern.fullmatch(n):
                    expected.add(os.path.join(folder, n))
        actual = set(output.decode().splitlines())
        check(f"walk {expression}", sorted(expected), sorted(actual))


def check_zip(work):
    src = os.path.join(work, "zipsrc")
    rnd = random.Random(5)
    content = {
        "a.txt": b"hello\n" * 1000,
        "Журнал/событие.log": "строка\n".encode() * 3000,
        "sub/deep/random.bin": bytes(rnd.getrandbits(8) for _ in range(70000)),
        "empty.dat": b"",
    }
    for name, data in content.items():
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, data)
    batch = Batch(work, "zip")
    cases = []
    for coding in ("cp866", "cp1251"):
        for level in (-1, 0, 9):
            archive = os.path.join(work, f"out-{coding}-{level}.zip")
            batch.add("zip-folder", archive, src, level, coding)
            cases.append((coding, level, archive))
    stored = os.path.join(work, "stored-src")
    deflated = os.path.join(work, "deflated-src")
    write(stored, b"stored bytes " * 500)
    write(deflated, b"deflated bytes " * 700)
    raw_archive = os.path.join(work, "raw.zip")
    batch.add("zip-raw", raw_archive, stored, deflated)
    batch.run()

    for coding, level, archive in cases:
        test = subprocess.run([sys.executable, "-m", "zipfile", "-t", archive], capture_output=True)
        check(f"zipfile -t {coding} level {level}", 0, test.returncode)
        test = subprocess.run(["unzip", "-t", "-qq", archive], capture_output=True)
        check(f"unzip -t {coding} level {level}", 0, test.returncode)
        listed = subprocess.run(["unzip", "-p", archive, "a.txt"], capture_output=True).stdout
        check(f"unzip -p {coding} level {level}", content["a.txt"], listed)
        with zipfile.ZipFile(archive) as z:
            check(f"zip crc {coding} level {level}", None, z.testzip())
            got = {}
            for info in z.infolist():
                # Names carry no UTF-8 flag: zipfile decodes them as cp437.
                name = info.filename.encode("cp437").decode(coding)
                got[name] = z.read(info)
            expected = dict(content)
            expected["пустая папка/"] = b""
            check(f"zip entries {coding} level {level}", sorted(expected), sorted(got))
            for name, data in expected.items():
                check(f"zip bytes {coding} level {level} {name}", data, got.get(name))
            folder = [i for i in z.infolist() if i.filename.endswith("/")][0]
            check(f"zip folder time {coding}", (2020, 5, 6, 7, 8, 10), folder.date_time)

    with zipfile.ZipFile(raw_archive) as z:
        check("raw crc", None, z.testzip())
        check("raw stored method", zipfile.ZIP_STORED, z.getinfo("stored.bin").compress_type)
        check("raw stored bytes", read(stored), z.read("stored.bin"))
        check("raw deflated method", zipfile.ZIP_DEFLATED, z.getinfo("deflated.bin").compress_type)
        check("raw deflated bytes", read(deflated), z.read("deflated.bin"))
    test = subprocess.run(["unzip", "-t", "-qq", raw_archive], capture_output=True)
    check("raw unzip -t", 0, test.returncode)


class NamedInfo(zipfile.ZipInfo):
    """An entry whose name is stored in a given 8-bit encoding, without the UTF-8 flag."""

    def __init__(self, name, encoding, **kwargs):
        super().__init__(name, **kwargs)
        self.name_encoding = encoding

    def _encodeFilenameFlags(self):
        if self.name_encoding == "utf-8":
            return super()._encodeFilenameFlags()
        return self.filename.encode(self.name_encoding), self.flag_bits


READ_CONTENT = {
    "plain.txt": b"plain text\n" * 300,
    "Отчёт за месяц.txt": "строка отчёта\n".encode() * 800,
    "Папка/вложенная/данные.bin": bytes(random.Random(3).getrandbits(8) for _ in range(40000)),
    "Папка/пустой": b"",
}
FOLDERS = ["Папка/", "Папка/вложенная/"]
DECODING = {"cp866": 0, "cp1251": 1, "utf-8": 3}


def extracted(folder):
    """Every regular file below the folder, by its relative name."""
    found = {}
    for root, _, files in os.walk(folder):
        for n in files:
            path = os.path.join(root, n)
            found[os.path.relpath(path, folder)] = read(path)
    return found


def check_unzip(work):
    date_time = (2019, 3, 4, 5, 6, 8)
    batch = Batch(work, "unzip")
    python_cases = []
    for encoding in ("cp866", "utf-8"):
        for method, label in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
            archive = os.path.join(work, f"python-{label}-{encoding}.zip")
            with zipfile.ZipFile(archive, "w") as z:
                for folder in FOLDERS:
                    info = NamedInfo(folder, encoding, date_time=date_time)
                    info.external_attr = (0o40755 << 16) | 0x10
                    z.writestr(info, b"")
                for name, data in READ_CONTENT.items():
                    info = NamedInfo(name, encoding, date_time=date_time)
                    info.compress_type = method
                    info.external_attr = 0o100644 << 16
                    z.writestr(info, data)
            out = os.path.join(work, f"out-{label}-{encoding}")
            copy = os.path.join(work, f"recopy-{label}-{encoding}.zip")
            listed = batch.add("unzip-list", archive, DECODING[encoding])
            batch.add("unzip-all", archive, out, DECODING[encoding])
            batch.add("zip-recopy", archive, copy, DECODING[encoding])
            python_cases.append((f"{label} {encoding}", encoding, archive, listed, out, copy))

    # The zip tool: UTF-8 names from the file system, folder entries, Unix modes.
    source = os.path.join(work, "zip-tool-src")
    for name, data in READ_CONTENT.items():
        path = os.path.join(source, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, data)
    script = os.path.join(source, "run.sh")
    write(script, b"#!/bin/sh\necho ok\n")
    os.chmod(script, 0o755)
    tool_cases = []
    for level in ("-0", "-6"):
        archive = os.path.join(work, f"zip-tool{level}.zip")
        subprocess.run(["zip", "-q", "-r", "-X", level, archive, "."], cwd=source, check=True)
        out = os.path.join(work, f"out-zip-tool{level}")
        listed = batch.add("unzip-list", archive, 3)
        batch.add("unzip-all", archive, out, 3)
        tool_cases.append((level, listed, out))
    outputs = batch.run()

    for case, encoding, archive, listed, out, copy in python_cases:
        names = outputs[listed].decode().splitlines()
        check(f"python {case} names", sorted(list(READ_CONTENT) + FOLDERS), sorted(names))
        check(f"python {case} bytes", READ_CONTENT, extracted(out))
        check(f"python {case} time", date_time,
              time.localtime(os.path.getmtime(os.path.join(out, "plain.txt")))[:6])
        with zipfile.ZipFile(copy) as z, zipfile.ZipFile(archive) as original:
            check(f"recopy {case} crc", None, z.testzip())
            for info in z.infolist():
                name = info.filename.encode("cp437").decode("cp866")
                source_name = name if encoding == "utf-8" else name.encode(encoding).decode("cp437")
                check(f"recopy {case} method {name}", original.getinfo(source_name).compress_type,
                      info.compress_type)
                check(f"recopy {case} bytes {name}", READ_CONTENT[name], z.read(info))
        test = subprocess.run(["unzip", "-t", "-qq", copy], capture_output=True)
        check(f"recopy {case} unzip -t", 0, test.returncode)

    expected = dict(READ_CONTENT)
    expected["run.sh"] = read(script)
    for level, listed, out in tool_cases:
        names = outputs[listed].decode().splitlines()
        check(f"zip tool {level} names", sorted(list(expected) + FOLDERS), sorted(names))
        check(f"zip tool {level} bytes", expected, extracted(out))
        check(f"zip tool {level} mode", True, bool(os.stat(os.path.join(out, "run.sh")).st_mode & stat.S_IXUSR))


with tempfile.TemporaryDirectory(prefix="kovu-files-interop-") as work:
    check_zlib(work)
    check_gzip(work)
    check_walk(work)
    check_zip(work)
    check_unzip(work)

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
