#!/usr/bin/env python3
"""Python's decimal module (its C implementation) on the operands of
decimal_bench.cpp, timed in-process: add, multiply, divide, parse, format.
Prints nanoseconds per operation for comparison with the Google Benchmark
figures of decimal_bench."""
import decimal
import timeit

ctx = decimal.getcontext()
ctx.prec = 60
ctx.rounding = decimal.ROUND_HALF_UP
LEFT, RIGHT = "12345678901234.567890", "98765.4321"
a, b = decimal.Decimal(LEFT), decimal.Decimal(RIGHT)
q = decimal.Decimal("0.000001")
cases = {
    "add": lambda: a + b,
    "multiply": lambda: a * b,
    "divide": lambda: (a / b).quantize(q),
    "parse": lambda: decimal.Decimal(LEFT),
    "format": lambda: str(a),
}
for name, fn in cases.items():
    runs = 200000
    best = min(timeit.repeat(fn, number=runs, repeat=5))
    print(f"{name:10s} {best / runs * 1e9:8.1f} ns")
