#!/usr/bin/env python3
"""Checks the library's date-time texts against Python's datetime and uuid:
ISO 8601 interval texts,
default texts and strftime-like placeholders of random values, reading back
of the library's own texts, reading of Python's isoformat texts (with zones),
and generated UUIDs as version 4 with the standard variant."""
import datetime
import os
import random
import re
import subprocess
import sys
import uuid

EPOCH = datetime.datetime(1970, 1, 1)


def run(tool, args, stdin=None):
    env = dict(os.environ, TZ="UTC0")
    return subprocess.run([tool] + args, input=stdin, capture_output=True, text=True,
                          env=env, check=True).stdout


def expected_default(value):
    text = value.strftime("%Y-%m-%d %H:%M:%S")
    if value.microsecond == 0:
        return text
    if value.microsecond % 1000 == 0:
        return text + ".%03d" % (value.microsecond // 1000)
    return text + ".%06d" % value.microsecond


def check_format(tool, failures):
    out = run(tool, ["format", "20260513", "20000"])
    count = 0
    for line in out.splitlines():
        micros, text, pieces, round_trip = line.split("\t")
        value = EPOCH + datetime.timedelta(microseconds=int(micros))
        expected_pieces = "|".join([
            "%04d" % value.year, value.strftime("%m"), value.strftime("%d"), value.strftime("%H"),
            value.strftime("%M"), value.strftime("%S"), "%03d" % (value.microsecond // 1000),
            value.strftime("%f"), "%02d" % (value.year % 100), value.strftime("%a"),
            value.strftime("%b")])
        if text != expected_default(value):
            failures.append(f"default text of {value.isoformat()}: expected "
                            f"{expected_default(value)!r}, actual {text!r}")
        if pieces != expected_pieces:
            failures.append(f"placeholders of {value.isoformat()}: expected {expected_pieces!r}, "
                            f"actual {pieces!r}")
        if datetime.datetime.fromisoformat(text) != value:
            failures.append(f"Python reads {text!r} as {datetime.datetime.fromisoformat(text)}")
        if round_trip != "ok":
            failures.append(f"{text!r} does not read back")
        count += 1
    return count


def check_parse(failures):
    rng = random.Random(7)
    texts, expected = [], []
    low = datetime.datetime(1400, 1, 2)
    span = (datetime.datetime(9999, 12, 30) - low) // datetime.timedelta(microseconds=1)
    for _ in range(20000):
        value = low + datetime.timedelta(microseconds=rng.randrange(span))
        unit = rng.choice(["seconds", "milliseconds", "microseconds"])
        sep = rng.choice([" ", "T"])
        zone_minutes = rng.choice([None, 0, 180, -210, 330, 840, -720])
        text = value.isoformat(sep=sep, timespec=unit)
        truncated = datetime.datetime.fromisoformat(text)
        utc = truncated
        if zone_minutes is not None:
            if zone_minutes == 0 and rng.random() < 0.5:
                text += "Z"
            else:
                sign = "+" if zone_minutes >= 0 else "-"
                text += "%s%02d:%02d" % (sign, abs(zone_minutes) // 60, abs(zone_minutes) % 60)
            utc = truncated - datetime.timedelta(minutes=zone_minutes)
        texts.append(text)
        expected.append((utc - EPOCH) // datetime.timedelta(microseconds=1))
    return texts, expected


ISO = re.compile(r"^P(-?\d+)DT(-?\d+)H(-?\d+)M(-?)(\d+)(?:\.(\d{1,3}))?S$")


def check_intervals(tool, failures):
    """ISO 8601 duration texts: each component is the truncated part of the
    count; the text reads back as the count cut to whole milliseconds."""
    out = run(tool, ["interval", "11", "5000"])
    count = 0
    for line in out.splitlines():
        micros, text, back = line.split("\t")
        micros, back = int(micros), int(back)
        m = ISO.match(text)
        if not m:
            failures.append(f"interval text {text!r} is not an ISO 8601 duration")
            continue
        days, hours, minutes = int(m.group(1)), int(m.group(2)), int(m.group(3))
        seconds = int(m.group(5)) * 1_000_000 + int((m.group(6) or "0").ljust(3, "0")) * 1000
        if m.group(4) == "-":
            seconds = -seconds
        total = ((days * 24 + hours) * 60 + minutes) * 60_000_000 + seconds
        sign = -1 if micros < 0 else 1
        expected = sign * (abs(micros) // 1000 * 1000)
        if total != expected or back != expected:
            failures.append(f"interval {micros}: text {text!r} means {total}, read back {back}, "
                            f"expected {expected}")
        count += 1
    return count


def main(tool):
    failures = []
    intervals = check_intervals(tool, failures)
    formatted = check_format(tool, failures)
    texts, expected = check_parse(failures)
    out = run(tool, ["parse"], "\n".join(texts) + "\n").splitlines()
    for text, want, got in zip(texts, expected, out):
        if got == "error" or int(got) != want:
            failures.append(f"reading {text!r}: expected {want}, actual {got}")
    if len(out) != len(texts):
        failures.append(f"expected {len(texts)} results, got {len(out)}")
    uuids = run(tool, ["uuid", "500"]).split()
    seen = set()
    for text in uuids:
        u = uuid.UUID(text)
        if u.version != 4 or u.variant != uuid.RFC_4122:
            failures.append(f"{text}: version {u.version}, variant {u.variant}")
        seen.add(u)
    if len(seen) != len(uuids):
        failures.append("repeated UUIDs")
    for f in failures[:20]:
        print(f)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print(f"{formatted} formatted values, {len(texts)} parsed texts, {intervals} intervals, "
          f"{len(uuids)} UUIDs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
