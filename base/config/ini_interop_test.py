#!/usr/bin/env python3
"""Checks ini files against Python's configparser, both ways, in UTF-8 (with
and without a byte-order mark) and CP1251, with whole-line comments:
configparser (strict, "=" only, no interpolation, keys kept as written)
writes files that the probe reads, and reads files that the probe writes;
both must see the same sections, keys and values."""
import configparser
import io
import os
import random
import subprocess
import sys
import tempfile

CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
NAME = "abcxyzXYZ019_-" + CYRILLIC
VALUE = NAME + " .,=#;:[]'\"\\%$(){}"


def parser():
    p = configparser.ConfigParser(strict=True, delimiters=("=",), interpolation=None,
                                  default_section="\x00none")
    p.optionxform = str
    return p


def word(rng, alphabet, low, high):
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(low, high)))


def model(rng):
    sections = {}
    for _ in range(rng.randint(1, 5)):
        name = word(rng, NAME, 1, 8)
        if rng.random() < 0.3:
            name += "." + word(rng, NAME, 1, 6)
        keys = sections.setdefault(name, {})
        for _ in range(rng.randint(1, 6)):
            value = word(rng, VALUE, 0, 20).strip()
            keys[word(rng, NAME, 1, 8)] = value
    # A Cyrillic letter everywhere makes a CP1251 file invalid UTF-8, as detection expects.
    sections.setdefault("Раздел", {})["ключ"] = "значение"
    return sections


def hexed(text):
    return "-" + text.encode("utf-8").hex()


def unhexed(field):
    return bytes.fromhex(field[1:]).decode("utf-8")


def probe_read(probe, paths):
    """The probe's model of each file, or the probe's failure."""
    out = subprocess.run([probe, "read"] + paths, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        return ["probe failed: " + out.stderr] * len(paths)
    result = [{} for _ in paths]
    for line in out.stdout.splitlines():
        number, section, key, value = line.split(" ")
        result[int(number)].setdefault(unhexed(section), {})[unhexed(key)] = unhexed(value)
    return result


def write_with_configparser(rng, path, sections, encoding):
    p = parser()
    p.read_dict(sections)
    text = io.StringIO()
    p.write(text, space_around_delimiters=rng.random() < 0.5)
    # Whole-line comments, which both sides skip, and for UTF-8 sometimes a
    # byte-order mark.
    lines = text.getvalue().split("\n")
    for _ in range(rng.randint(0, 3)):
        lines.insert(rng.randint(0, len(lines)), rng.choice("#;") + word(rng, VALUE, 0, 12))
    file_encoding = encoding
    if encoding == "utf-8" and rng.random() < 0.5:
        file_encoding = "utf-8-sig"
    with open(path, "w", encoding=file_encoding,
              newline="\n" if rng.random() < 0.5 else "\r\n") as f:
        f.write("\n".join(lines))


def main(probe):
    rng = random.Random(20261213)
    failures = 0
    cases = []  # (encoding, name, model)
    for _ in range(20):
        for encoding, name in (("utf-8", "utf8"), ("cp1251", "cp1251")):
            cases.append((encoding, name, model(rng)))
    with tempfile.TemporaryDirectory(prefix="kovu-ini-interop-") as tmp:
        # configparser writes, the probe reads.
        paths = []
        for number, (encoding, name, sections) in enumerate(cases):
            paths.append(os.path.join(tmp, "py-%d-%s.ini" % (number, name)))
            write_with_configparser(rng, paths[-1], sections, encoding)
        for (encoding, name, sections), got in zip(cases, probe_read(probe, paths)):
            if got != sections:
                failures += 1
                if failures <= 10:
                    print("%s written by configparser: expected %r, probe read %r" % (name, sections, got))
        # The probe writes, configparser reads.
        paths = [os.path.join(tmp, "cpp-%d-%s.ini" % (number, name))
                 for number, (_, name, _) in enumerate(cases)]
        lines = "".join("%s %s %s %s %s\n" % (hexed(path), name, hexed(s), hexed(k), hexed(v))
                        for path, (_, name, sections) in zip(paths, cases)
                        for s, keys in sections.items() for k, v in keys.items())
        out = subprocess.run([probe, "write"], input=lines, capture_output=True, text=True,
                             timeout=120)
        if out.returncode != 0 or out.stdout:
            print("probe write failed: %s %s" % (out.stdout, out.stderr))
            return 1
        for path, (encoding, name, sections) in zip(paths, cases):
            p = parser()
            try:
                with open(path, encoding=encoding) as f:
                    p.read_file(f)
                got = {s: dict(p[s]) for s in p.sections()}
            except (configparser.Error, UnicodeDecodeError) as error:
                got = "configparser failed: %s" % error
            if got != sections:
                failures += 1
                if failures <= 10:
                    print("%s written by the probe: expected %r, configparser read %r" % (name, sections, got))
    print("%d files each way, %d differences" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
