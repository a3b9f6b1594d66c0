#!/usr/bin/env python3
"""The os-release reader against Python's: the live file through
platform.freedesktop_os_release(), and fixtures through the same module's
line parser."""
import os
import platform
import subprocess
import sys
import tempfile

PROBE = sys.argv[1]
KEYS = ["NAME", "VERSION_ID", "ID", "PRETTY_NAME", "VERSION", "BAD", "ESCAPED", "UNQUOTED", "EMPTY"]

FIXTURES = [
    'NAME="Debian GNU/Linux"\nVERSION_ID="12"\nID=debian\n',
    "NAME='Single quoted'\nVERSION_ID=12.1\nPRETTY_NAME=\"A \\\"quoted\\\" \\\\ \\$name \\`x\\`\"\n",
    'BAD="unclosed\nUNQUOTED=a\\$b\\n\nEMPTY=\nNAME=first\nNAME="second"\n',
    'ESCAPED="tab\\there"\n# NAME=comment\nVERSION="1 (x)"\n',
]


def probe(path, keys):
    out = subprocess.run([PROBE, path] + keys, check=True, capture_output=True, timeout=30).stdout
    fields = {}
    for line in out.decode("utf-8").split("\n")[:-1]:
        key, sep, value = line.partition("=")
        if sep:
            fields[key] = value
    return fields


def main():
    failures = []
    python_fields = platform.freedesktop_os_release()
    for path in ("/etc/os-release", "/usr/lib/os-release"):
        if os.path.exists(path):
            break
    ours = probe(path, [k for k in python_fields])
    for key, value in python_fields.items():
        if ours.get(key) != value:
            failures.append(f"live {key}: ours {ours.get(key)!r}, python {value!r}")

    parse = getattr(platform, "_parse_os_release", None)
    if parse is not None:
        with tempfile.TemporaryDirectory(prefix="os_release_interop_") as folder:
            for n, text in enumerate(FIXTURES):
                path = os.path.join(folder, f"os-release-{n}")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                expected = parse(text.splitlines(keepends=True))
                ours = probe(path, KEYS)
                for key in KEYS:
                    # Python's parser starts from defaults for NAME, ID and PRETTY_NAME.
                    in_text = any(line.startswith(key + "=") for line in text.splitlines())
                    want = expected.get(key) if in_text else None
                    if ours.get(key) != want:
                        failures.append(f"fixture {n} {key}: ours {ours.get(key)!r}, python {want!r}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
