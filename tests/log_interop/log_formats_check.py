#!/usr/bin/env python3
"""Checks the log formats against an independent reading in Python.

- text log files: path layout under the data folder and the line layout;
- binary packages (.logpack2): Python parses what the library writes, and
  the library reads what Python writes, a damaged frame included;
- log archives: `python3 -m zipfile -t` and the entry names and contents.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

TOOL = sys.argv[1]
failures = []


def check(condition, what, expected=None, actual=None):
    if not condition:
        failures.append(f"{what}: expected {expected!r}, got {actual!r}")


def run(*args):
    return subprocess.run([TOOL, *args], check=True, capture_output=True).stdout.decode("utf-8")


LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{3})\t\[(\d+)\]\[(\d+)\]\t(\d+)\t"
                  r"(INFO|WARNING|ERROR|CLIENT|INVOKE|CONSOLE|OTHER)\t(.*)$")


def check_text_logs(root):
    run("textlog", root)
    day = os.path.join(root, "logs", "20240315")
    names = sorted(os.listdir(day))
    check(names == ["2024-03-15_App-errors.log", "2024-03-15_App-events.log"], "log file names",
          ["2024-03-15_App-errors.log", "2024-03-15_App-events.log"], names)
    parsed = {}
    for name in names:
        with open(os.path.join(day, name), "rb") as f:
            lines = f.read().decode("utf-8").split("\n")
        check(lines[-1] == "", f"{name} ends with a line feed", "", lines[-1])
        rows = []
        for line in lines[:-1]:
            m = LINE.match(line)
            check(m is not None, f"{name} line layout", LINE.pattern, line)
            if m:
                rows.append(m.groups())
        parsed[name] = rows
    events = parsed.get("2024-03-15_App-events.log", [])
    check([r[7] for r in events] == ["INFO", "WARNING", "ERROR"], "events types",
          ["INFO", "WARNING", "ERROR"], [r[7] for r in events])
    check([r[8] for r in events] == ["hello", "предупреждение", "ошибка\tс табуляцией [exec_period] 15"],
          "events messages", None, [r[8] for r in events])
    for r in events:
        check(r[:4] == ("10", "20", "30", "456"), "time of day", ("10", "20", "30", "456"), r[:4])
    errors = parsed.get("2024-03-15_App-errors.log", [])
    check([r[7] for r in errors] == ["ERROR"], "errors types", ["ERROR"], [r[7] for r in errors])


def read_text(data, pos):
    (n,) = struct.unpack_from("<I", data, pos)
    raw = data[pos + 4:pos + 4 + n]
    if raw and raw[-1] == 0x98:
        return raw[:-1].decode("utf-8", "replace"), pos + 4 + n
    return raw.decode("cp1251", "replace"), pos + 4 + n


def parse_record(data):
    fields = {}
    fields["message"], pos = read_text(data, 0)
    fixed = {3: "<q", 4: "<q", 5: "<Q", 6: "<i", 83: "<B", 7: "<I", 11: "<q", 26: "<q", 82: "<i",
             105: "<h", 106: "<i"}
    while True:
        tag = data[pos]
        pos += 1
        if tag == 0:
            break
        if tag == 1:
            fields["time"] = struct.unpack_from("<HBBBBBIqh", data, pos)
            pos += 21
        elif tag in fixed:
            (fields[tag],) = struct.unpack_from(fixed[tag], data, pos)
            pos += struct.calcsize(fixed[tag])
        elif tag == 9:
            fields[9] = struct.unpack_from("<qq", data, pos)
            pos += 16
        elif tag in (10, 31):
            fields[tag] = data[pos:pos + 16].hex()
            pos += 16
        elif tag in (16, 101, 102, 104, 201):
            fields[tag], pos = read_text(data, pos)
        elif tag == 103:
            name, pos = read_text(data, pos)
            (method_id,) = struct.unpack_from("<q", data, pos)
            pos += 8
            fields[103] = (name, method_id)
        else:
            fields.setdefault("flags", []).append(tag)
    check(pos == len(data), "record length", len(data), pos)
    return fields


def parse_package(data):
    records = []
    pos = 0
    while pos < len(data):
        (n,) = struct.unpack_from("<Q", data, pos)
        check(1 <= n <= 10485759, "frame length", "1..10485759", n)
        records.append(parse_record(data[pos + 8:pos + 8 + n]))
        pos += 8 + n
    return records


def check_packages(root):
    path = os.path.join(root, "written.logpack2")
    run("writepack", path)
    with open(path, "rb") as f:
        records = parse_package(f.read())
    check(len(records) == 2, "record count", 2, len(records))
    a = records[0]
    check(a["message"] == "Привет, мир € ?", "CP1251 message with replacement", "Привет, мир € ?", a["message"])
    check(a["time"][:7] == (2024, 3, 15, 10, 20, 30, 456000000), "time stamp", None, a["time"])
    check(a["time"][8] == 180, "UTC offset", 180, a["time"][8])
    check(a[6] == 2 and a[83] == 1 and a[82] == 21 and a[105] == 404, "type, level, record type, status", None, a)
    check(a[7] == 77 and a[26] == 5, "context id and thread number", None, (a.get(7), a.get(26)))
    check(a[9] == (15, 7), "exec period", (15, 7), a.get(9))
    check(a[10] == "0123456789abcdef0123456789abcdef", "uuid", None, a.get(10))
    check(a[103] == ("Метод", 9), "method", ("Метод", 9), a.get(103))
    check(a[16] == "для пользователя", "user message", None, a.get(16))
    check(a.get("flags") == [28], "fatal flag", [28], a.get("flags"))
    check(records[1]["message"] == "second" and records[1][83] == 2, "second record", None, records[1])

    def frame(record):
        return struct.pack("<Q", len(record)) + record

    def text(s, utf8=False):
        raw = s.encode("utf-8") + b"\x98" if utf8 else s.encode("cp1251")
        return struct.pack("<I", len(raw)) + raw

    stamp = b"\x01" + struct.pack("<HBBBBBIqh", 2023, 12, 31, 23, 59, 58, 123456000, 99, -60)
    ctx = b"\x03" + struct.pack("<q", 4242) + b"\x04" + struct.pack("<q", 7)
    first = text("из Python") + stamp + ctx + b"\x05" + struct.pack("<Q", 1) + b"\x06" + struct.pack("<i", 1) + \
        b"\x53\x03" + b"\x0b" + struct.pack("<q", 4294967297) + b"\x09" + struct.pack("<qq", 250, 0) + \
        b"\x10" + text("пользователю") + b"\x00"
    second = text("utf-8 ✓", utf8=True) + stamp + b"\x05" + struct.pack("<Q", 0) + b"\x06" + \
        struct.pack("<i", 0) + b"\x53\x02" + b"\x2a" + b"\x00"
    damaged = text("cut") + b"\x01\x02"
    with open(os.path.join(root, "python.logpack2"), "wb") as f:
        f.write(frame(first) + frame(second) + frame(damaged) + frame(first))
    lines = run("readpack", os.path.join(root, "python.logpack2")).splitlines()
    expected_first = "из Python|1|3|0|пользователю|4294967297|250|2023-12-31 23:59:58.123456|-60|4242"
    check(lines[:1] == [expected_first], "first record read back", expected_first, lines[:1])
    check(len(lines) > 1 and lines[1].startswith("utf-8 ✓|0|2|0||0|-1|"), "second record read back",
          "utf-8 ✓|0|2|0||0|-1|...", lines[1:2])
    check(lines[-1] == "END damaged", "damaged frame ends reading", "END damaged", lines[-1:])
    check(os.path.exists(os.path.join(root, "python.logpack2")), "damaged package kept", True, False)

    with open(os.path.join(root, "clean.logpack2"), "wb") as f:
        f.write(frame(first))
    lines = run("readpack", os.path.join(root, "clean.logpack2")).splitlines()
    check(lines[-1] == "END clean", "clean package", "END clean", lines[-1:])
    check(not os.path.exists(os.path.join(root, "clean.logpack2")), "clean package deleted", False, True)


def extra_field_ids(extra):
    ids = []
    pos = 0
    while pos + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, pos)
        ids.append(tag)
        pos += 4 + size
    return ids


def local_extra_field_ids(archive, offset):
    with open(archive, "rb") as f:
        f.seek(offset)
        header = f.read(30)
        name_len, extra_len = struct.unpack_from("<HH", header, 26)
        f.seek(offset + 30 + name_len)
        return extra_field_ids(f.read(extra_len))


def check_archives(root):
    logs = os.path.join(root, "archive_logs")
    for day, files in (("20240124", {"2024-01-24_events.log": "событие\n" * 100, "2024-01-24_errors.log": "",
                                     "2024-01-24_Журнал-events.log": "ж\n"}),
                       ("20240125", {"2024-01-25_events.log": "x\n"})):
        os.makedirs(os.path.join(logs, day))
        for name, content in files.items():
            with open(os.path.join(logs, day, name), "w", encoding="utf-8") as f:
                f.write(content)
    run("archive", logs)
    archive = os.path.join(logs, "archives", "logs_20240124.zip")
    test = subprocess.run([sys.executable, "-m", "zipfile", "-t", archive], capture_output=True, text=True)
    check(test.returncode == 0, "python3 -m zipfile -t", 0, (test.returncode, test.stdout, test.stderr))
    # Names in CP866 without the UTF-8 flag, deflated at level 9 (flag bits
    # 1-2 = 01), no zip64 records.
    expected_names = ["20240124/2024-01-24_errors.log", "20240124/2024-01-24_events.log",
                      "20240124/2024-01-24_Журнал-events.log"]
    with zipfile.ZipFile(archive, metadata_encoding="cp866") as z:
        names = sorted(z.namelist())
        check(names == sorted(expected_names), "entry names (cp866)", sorted(expected_names), names)
        for info in z.infolist():
            check(info.flag_bits & 0x800 == 0, f"{info.filename}: no UTF-8 name flag", 0, info.flag_bits & 0x800)
            check(info.compress_type != zipfile.ZIP_DEFLATED or info.flag_bits & 0x6 == 0x2,
                  f"{info.filename}: level 9 flag bits", 0x2, info.flag_bits & 0x6)
            check(info.extract_version < 45, f"{info.filename}: version needed below zip64", "< 45",
                  info.extract_version)
            central_ids = extra_field_ids(info.extra)
            check(0x0001 not in central_ids, f"{info.filename}: no zip64 extra field", [], central_ids)
            local_ids = local_extra_field_ids(archive, info.header_offset)
            check(0x0001 not in local_ids, f"{info.filename}: no zip64 extra field (local)", [], local_ids)
        body = z.read("20240124/2024-01-24_events.log").decode("utf-8")
        check(body == "событие\n" * 100, "entry content", "событие\\n * 100", body[:20])
        body = z.read("20240124/2024-01-24_Журнал-events.log").decode("utf-8")
        check(body == "ж\n", "Cyrillic entry content", "ж\\n", body)
    with open(archive, "rb") as f:
        raw = f.read()
    check(b"PK\x06\x06" not in raw and b"PK\x06\x07" not in raw, "no zip64 end records", False, True)
    check(not os.path.exists(os.path.join(logs, "20240124")), "archived day removed", False, True)
    check(os.path.exists(os.path.join(logs, "20240125")), "young day kept", True, False)


with tempfile.TemporaryDirectory(prefix="vuri_log_interop_") as root:
    check_text_logs(root)
    check_packages(root)
    check_archives(root)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("log formats ok")
