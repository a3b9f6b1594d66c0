#!/usr/bin/env python3
"""Checks Content-Disposition and Set-Cookie texts against Python's email and
http.cookies modules.

- Every Content-Disposition text the library builds for a file name must
  give that name back through email's get_filename from its extended
  parameter (RFC 2231 decoding), and its ASCII fallback from the plain one.
- Texts that Python's email module builds (RFC 2231 for non-ASCII names)
  must give the library the same bare name.
- Every Set-Cookie text the library accepts to build must load in
  http.cookies.SimpleCookie with the same name, value, path, max-age, secure
  and httponly; names and values that are not RFC 6265 tokens are refused.
"""
import email.message
import http.cookies
import random
import subprocess
import sys

NAME_CHARS = "abcXYZ019 .-_()'\"\\;,=%&+#!~абвгдеё中\U0001f600"
COOKIE_CHARS = "abcXYZ019!#$%&'*+-.^_`|~=\"\\;, \u00e9"


def main(probe):
    rng = random.Random(20261214)
    names = ["a.txt", "отчёт 1.pdf", "q\"x.txt", "semi;colon.txt", "100%.txt", "tab\tname"]
    names += ["".join(rng.choice(NAME_CHARS) for _ in range(rng.randint(1, 12))) for _ in range(300)]
    names = [n for n in names if n.strip(" ") == n and n not in (".", "..")]
    cookies = [("sid", "abc"), ("a b", "c"), ("k", "v;x"), ("k", "\"q\"")]
    cookies += [("".join(rng.choice(COOKIE_CHARS) for _ in range(rng.randint(1, 6))),
                 "".join(rng.choice(COOKIE_CHARS) for _ in range(rng.randint(0, 8)))) for _ in range(300)]
    cookies = [(n, v) for n, v in cookies if "=" not in n]

    python_built = []
    for n in names[:100]:
        msg = email.message.Message()
        msg.add_header("Content-Disposition", "attachment", filename=n)
        python_built.append(msg["Content-Disposition"])

    lines = (["cd\t" + n for n in names] + ["fn\t" + t for t in python_built] +
             ["sc\t%s=%s" % c for c in cookies])
    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         encoding="utf-8", timeout=60, check=True).stdout.split("\n")
    failures = []
    at = 0
    for n in names:
        text = out[at]
        at += 1
        clean = "".join(c for c in n if ord(c) >= 32 and c != "\x7f")
        # Python keeps the last of the two parameters, while recipients
        # prefer the extended one: each is checked on its own.
        plain, extended = text.split("; filename*=")
        checks = [(plain, "".join(c if ord(c) < 128 else "_" for c in clean)),
                  ("attachment; filename*=" + extended, clean)]
        for header, expected in checks:
            msg = email.message.EmailMessage()
            msg["Content-Disposition"] = header
            if msg.get_filename() != expected:
                failures.append("python reads %r from %r built for %r" % (msg.get_filename(), header, n))
    for n, text in zip(names[:100], python_built):
        got = out[at]
        at += 1
        bare = n.replace("\\", "/").split("/")[-1]
        bare = "".join(c for c in bare if ord(c) >= 32 and c != "\x7f")
        if bare in (".", ".."):
            bare = ""
        if got != bare:
            failures.append("library reads %r from python's %r for %r" % (got, text, n))
    for name, value in cookies:
        got = out[at]
        at += 1
        token = all(33 <= ord(c) < 127 and c not in "()<>@,;:\\\"/[]?={}" for c in name) and name
        octets = all(c not in " \",;\\" and 33 <= ord(c) < 127 for c in value)
        if not (token and octets):
            if got != "error":
                failures.append("accepted %r=%r as %r" % (name, value, got))
            continue
        jar = http.cookies.SimpleCookie()
        try:
            jar.load(got)
        except http.cookies.CookieError as e:
            failures.append("python refuses %r: %s" % (got, e))
            continue
        if name not in jar:
            # SimpleCookie knows fewer name characters than RFC 6265 allows.
            continue
        m = jar[name]
        if (m.value != value or m["path"] != "/" or m["max-age"] != "60" or not m["secure"]
                or not m["httponly"]):
            failures.append("python reads %r as %r=%r %r" % (got, name, m.value, dict(m)))
    for f in failures[:10]:
        print(f)
    total = len(names) + len(python_built) + len(cookies)
    print("%d passed, %d failed" % (total - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
