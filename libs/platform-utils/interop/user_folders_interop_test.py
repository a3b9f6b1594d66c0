#!/usr/bin/env python3
"""The user-dirs.dirs reader against xdg-user-dir (xdg-user-dirs), which
sources the file in a shell: each fixture is written into a fresh home
folder and both are asked for the desktop and download folders."""
import os
import subprocess
import sys
import tempfile

PROBE = sys.argv[1]

# (file text or None, keys whose entry is in the file)
FIXTURES = [
    ('XDG_DESKTOP_DIR="$HOME/Desk"\nXDG_DOWNLOAD_DIR="$HOME/Down loads"\n', ["DESKTOP", "DOWNLOAD"]),
    ('XDG_DESKTOP_DIR="/srv/desk"\nXDG_DOWNLOAD_DIR="/srv/dl"\n', ["DESKTOP", "DOWNLOAD"]),
    ('XDG_DESKTOP_DIR="$HOME/\u0420\u0430\u0431\u043e\u0447\u0438\u0439 \u0441\u0442\u043e\u043b"\n', ["DESKTOP"]),
    ('XDG_DESKTOP_DIR="/one"\nXDG_DESKTOP_DIR="/two"\n', ["DESKTOP"]),
    ('# XDG_DESKTOP_DIR="/commented"\nXDG_MUSIC_DIR="$HOME/Music"\n', ["DESKTOP"]),
    (None, ["DESKTOP"]),
]


def ours(env):
    out = subprocess.run([PROBE], env=env, capture_output=True, text=True, timeout=30, check=True).stdout
    return dict(line.partition("=")[::2] for line in out.splitlines())


def theirs(env, key):
    out = subprocess.run(["xdg-user-dir", key], env=env, capture_output=True, text=True, timeout=30, check=True)
    return out.stdout.rstrip("\n")


def main():
    failures = []
    for n, (text, keys) in enumerate(FIXTURES):
        with tempfile.TemporaryDirectory(prefix="user_folders_interop_") as home:
            if text is not None:
                os.makedirs(os.path.join(home, ".config"))
                with open(os.path.join(home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
                    f.write(text)
            env = {k: v for k, v in os.environ.items() if k != "XDG_CONFIG_HOME"}
            env.update(HOME=home, VURI_DATADIR=home)
            got = ours(env)
            for key in keys:
                want = theirs(env, key)
                if got.get(key) != want:
                    failures.append(f"fixture {n} {key}: ours {got.get(key)!r}, xdg-user-dir {want!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
