#!/usr/bin/env python3
"""Checks ini files against Python's configparser, both ways, in UTF-8 and
CP1251: configparser (strict, "=" only, no interpolation, keys kept as
written) writes files that the probe reads, and reads files that the probe
writes; both must see the same sections, keys and values."""
import configparser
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


def probe_read(probe, path):
    out = subprocess.run([probe, "read", path], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        return "probe failed: " + out.stderr
    result = {}
    for line in out.stdout.splitlines():
        section, key, value = (unhexed(f) for f in line.split(" "))
        result.setdefault(section, {})[key] = value
    return result


def main(probe):
    rng = random.Random(20261213)
    failures = 0
    runs = 0
    with tempfile.TemporaryDirectory(prefix="kovu-ini-interop-") as tmp:
        for round_no in range(20):
            for encoding, name in (("utf-8", "utf8"), ("cp1251", "cp1251")):
                runs += 1
                sections = model(rng)
                # configparser writes, the probe reads.
                path = os.path.join(tmp, "py-%d-%s.ini" % (round_no, name))
                p = parser()
                p.read_dict(sections)
                with open(path, "w", encoding=encoding, newline="\n" if rng.random() < 0.5 else "\r\n") as f:
                    p.write(f, space_around_delimiters=rng.random() < 0.5)
                got = probe_read(probe, path)
                if got != sections:
                    failures += 1
                    if failures <= 10:
                        print("%s written by configparser: expected %r, probe read %r" % (name, sections, got))
                # The probe writes, configparser reads.
                path = os.path.join(tmp, "cpp-%d-%s.ini" % (round_no, name))
                lines = "".join("%s %s %s\n" % (hexed(s), hexed(k), hexed(v))
                                for s, keys in sections.items() for k, v in keys.items())
                out = subprocess.run([probe, "write", path, name], input=lines, capture_output=True,
                                     text=True, timeout=60)
                if out.returncode != 0 or out.stdout:
                    failures += 1
                    print("%s probe write failed: %s %s" % (name, out.stdout, out.stderr))
                    continue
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
    print("%d files each way, %d differences" % (runs, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
