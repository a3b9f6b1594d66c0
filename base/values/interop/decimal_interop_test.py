#!/usr/bin/env python3
"""Checks Decimal against Python's decimal module on random operations.

Arithmetic, rescaling and text are compared exactly: value, scale and the
fixed flag. Two conversions are compared by rule where the library computes
in binary floating point by design:
- to double: the whole part and the fraction are converted separately and
  added, so the result may be up to 2 ulps from the nearest double;
- from double: 15 significant digits (17 for whole numbers of 17 digits or
  more) are taken with double arithmetic, so when the exact value lies within
  a tenth of a unit of the half between two candidates either may be taken,
  and above 17 digits (a whole number scaled down by a power of ten in
  doubles) the result may lie up to 4 ulps of the double from the nearest
  17-digit value.
"""
import decimal
import math
import random
import re
import struct
import subprocess
import sys
from decimal import Decimal as D

CTX = decimal.Context(prec=3000, Emax=10**6, Emin=-10**6)
decimal.setcontext(CTX)
MODES = [decimal.ROUND_CEILING, decimal.ROUND_FLOOR, decimal.ROUND_DOWN, decimal.ROUND_HALF_UP,
         decimal.ROUND_HALF_DOWN]
TEXT_RE = re.compile(r"^([-+]?\d*)[\.\,]?(\d*)(?:[eE]([-+]?\d+))?$")
rng = random.Random(28)


def unit(scale):
    return D(1).scaleb(-scale)


def show(value, scale, fixed):
    if value == 0:
        value = D(0)
    text = format(value.quantize(unit(scale)), "f")
    return text + ("/f" if fixed else "")


def rescale(num, c, f, mode):
    value, d, _ = num
    if c == d or (c < d and not f):
        return (value, d, f)
    if c > d:
        return (value, c, f)
    return (value.quantize(unit(c), rounding=MODES[mode]), c, f)


def read(text, precision):
    m = TEXT_RE.match(text.strip())
    assert m, text
    frac, exp = m.group(2).rstrip("0"), int(m.group(3) or 0)
    value = D(text.strip().replace(",", ".").replace("+", ""))
    f = len(frac)
    if exp < 0 or 0 < exp <= f:
        scale = f - exp
    else:
        scale = 0 if exp > f else f
    if precision >= 0:
        return rescale((value, scale, False), precision, True, 3)
    return (value, scale, False)


def random_text():
    sign = rng.choice(["", "", "-", "+"])
    whole = "".join(rng.choice("0123456789") for _ in range(rng.choice([0, 1, 1, 2, 3, 5, 9, 15, 25])))
    frac = "".join(rng.choice("0123456789") for _ in range(rng.choice([0, 0, 1, 2, 3, 4, 6, 12])))
    if not whole and not frac:
        whole = "0"
    sep = rng.choice([".", ".", ","]) if frac or rng.random() < 0.1 else ""
    text = sign + whole + sep + frac
    if rng.random() < 0.15:
        text += rng.choice("eE") + rng.choice(["", "-", "+"]) + str(rng.randint(0, 12))
    return text


def operand():
    return random_text(), rng.choice([-1, -1, 0, 1, 2, 2, 3, 4, 6])


def arithmetic(op, a, b, scaling, mode):
    l, r = read(*a), read(*b)
    lv, ls, lf = l
    rv, rs, rf = r
    if op in ("div", "mod") and rv == 0:
        return "ERR"
    s = max(ls, rs)
    fixed = lf if ls >= rs else rf
    if op == "add":
        v = lv + rv
    elif op == "sub":
        v = lv - rv
    elif op == "mul":
        v = (lv * rv).quantize(unit(s), rounding=decimal.ROUND_HALF_UP)
    elif op == "mod":
        v = lv % rv
        if v < 0:
            v += abs(rv)
    else:
        q = decimal.Context(prec=400, rounding=decimal.ROUND_DOWN).divide(lv, rv)
        v = q.quantize(unit(s), rounding=MODES[mode])
    if ls == rs:
        return show(v, ls, lf)
    if scaling == 0:
        target = (ls, True) if lf else (s, fixed)
    elif scaling == 2:
        target = (rs, rf)
    elif scaling == 3:
        target = (s, fixed)
    else:
        target = (ls, lf)
    if target != (s, fixed):
        v, s, fixed = rescale((v, s, fixed), target[0], target[1], mode if op == "div" else 3)
    return show(v, s, fixed)


def parse_shown(text):
    fixed = text.endswith("/f")
    return D(text[:-2] if fixed else text), fixed


def double_candidates(x):
    """The decimals the 15/17-digit conversion may give for x."""
    exact = D(x)
    a = abs(exact)
    if a == a.to_integral_value() and a <= D(10) ** 15:
        return [exact]
    n = len(str(int(a))) if a >= 1 else 0
    sig = 17 if (a > D(10) ** 15 and n >= 17) else 15
    top = a.adjusted()
    last = D(1).scaleb(top - sig + 1)
    ref = a.quantize(last, rounding=decimal.ROUND_HALF_UP)
    residue = (a - a.quantize(last, rounding=decimal.ROUND_FLOOR)) / last
    out = [ref]
    if n > 17:
        # a / 10^e in doubles: off by up to a few ulps of x
        slack = last / 2 + 4 * D(math.ulp(float(a)))
        reach = int(slack / last) + 1
        out = [ref] + [ref + k * last for k in range(-reach, reach + 1) if k and abs(ref + k * last - a) <= slack]
    elif abs(residue - D("0.5")) < D("0.1"):
        out += [ref - last, ref + last]
    return [c.copy_sign(exact) for c in out]


def random_double():
    kind = rng.random()
    if kind < 0.3:
        return round(rng.uniform(-1000, 1000), rng.randint(0, 6))
    if kind < 0.6:
        return rng.uniform(-1, 1) * 10 ** rng.randint(-300, 300)
    while True:
        x = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        if math.isfinite(x) and (x == 0 or 1e-300 < abs(x)):
            return x


def main():
    tool = sys.argv[1]
    requests, checks = [], []
    total = 100000
    for i in range(total):
        kind = i % 10
        if kind < 6:
            op = ["add", "sub", "mul", "div", "mod", "div"][kind]
            a, b = operand(), operand()
            if rng.random() < 0.02:
                b = ("0.0", b[1])
            scaling, mode = rng.randint(0, 3), rng.randint(0, 4)
            requests.append(f"{op} {a[0]} {a[1]} {b[0]} {b[1]} {scaling} {mode}")
            checks.append(("exact", arithmetic(op, a, b, scaling, mode)))
        elif kind == 6:
            a = operand()
            p, mode = rng.choice([-2, -1, 0, 1, 2, 3, 5, 8]), rng.randint(0, 4)
            requests.append(f"rescale {a[0]} {a[1]} {p} {mode}")
            v = read(*a)
            checks.append(("exact", show(*rescale(v, max(p, 0), p >= 0, mode))))
        elif kind == 7:
            a = operand()
            requests.append(f"parse {a[0]} {a[1]}")
            checks.append(("exact", show(*read(*a))))
        elif kind == 8:
            text = random_text().replace(",", ".")
            requests.append(f"todouble {text}")
            checks.append(("double", float(D(text))))
        else:
            x = random_double()
            p = rng.choice([-1, -1, 2, 4])
            requests.append(f"fromdouble {x.hex()} {p}")
            checks.append(("fromdouble", (x, p)))
    result = subprocess.run([tool], input="\n".join(requests) + "\n", capture_output=True, text=True, timeout=240,
                            check=True)
    answers = result.stdout.splitlines()
    assert len(answers) == total, (len(answers), result.stderr[-2000:])
    mismatches, by_rule = 0, 0
    for request, (kind, expected), got in zip(requests, checks, answers):
        ok = True
        if kind == "exact":
            ok = got == expected
        elif kind == "double":
            ours = float.fromhex(got)
            ok = abs(ours - expected) <= 2 * math.ulp(expected)
            by_rule += ours != expected and ok
        else:
            x, p = expected
            value, fixed = parse_shown(got)
            candidates = double_candidates(x)
            if p >= 0:
                candidates = [c.quantize(unit(p), rounding=decimal.ROUND_HALF_UP) for c in candidates]
                ok = fixed and len(got.split(".")[1][:-2] if "." in got else "") == p
            ok = ok and value in candidates
            by_rule += ok and value != candidates[0]
        if not ok:
            mismatches += 1
            if mismatches <= 20:
                print(f"MISMATCH {request}: expected {expected}, got {got}")
    print(f"{total} operations, {mismatches} mismatches, {by_rule} within the documented binary tolerance")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
