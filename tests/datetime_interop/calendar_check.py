#!/usr/bin/env python3
"""Checks the library's calendar against Python's datetime for every day of
1400-01-01 .. 9999-12-31: the sequence of days, the Julian day number
(toordinal() + 1721425) and the weekday (0 is Sunday)."""
import datetime
import subprocess
import sys


def main(tool):
    proc = subprocess.Popen([tool], stdout=subprocess.PIPE, text=True, bufsize=1 << 20)
    day = datetime.date(1400, 1, 1)
    one = datetime.timedelta(days=1)
    count = 0
    failures = 0
    for line in proc.stdout:
        y, m, d, jd, wd = (int(x) for x in line.split())
        expected = (day.year, day.month, day.day, day.toordinal() + 1721425,
                    (day.weekday() + 1) % 7)
        actual = (y, m, d, jd, wd)
        if actual != expected:
            failures += 1
            if failures <= 10:
                print(f"day {day.isoformat()}: expected {expected}, actual {actual}")
        count += 1
        if day == datetime.date.max or day.year == 9999 and day.month == 12 and day.day == 31:
            day = None
            continue
        day += one
    if proc.wait() != 0:
        print(f"table tool exited with {proc.returncode}")
        return 1
    expected_count = datetime.date(9999, 12, 31).toordinal() - datetime.date(1400, 1, 1).toordinal() + 1
    if count != expected_count:
        print(f"expected {expected_count} days, got {count}")
        return 1
    if failures:
        print(f"{failures} days differ")
        return 1
    print(f"{count} days agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
