#!/usr/bin/env python3
"""Reference model of the raw values pinned in LuaFixed_test.cpp, with
Python's exact integers: fixed.new(n, d) as (n << 32) / d in wrapping signed
64-bit arithmetic with truncation, products and quotients on sign and
magnitude as in tests/core/fixed_model.py, and deg2rad as a multiply by the
raw constant 74961495 (3.1416 / 180 truncated).

    python3 tests/lua/lua_fixed_model.py
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core'))
from fixed_model import mul, div, s64  # noqa: E402


def new(n, d):
    n, d = s64(int(n) << 32), int(d)
    q = abs(n) // abs(d)
    return s64(q if (n < 0) == (d < 0) else -q)


def deg2rad(x):
    return mul(x, 74961495)


def main():
    cases = [
        ('fixed.new(1, 3)', new(1, 3)),
        ('fixed.new(-1, 2)', new(-1, 2)),
        ('fixed.new(1.9, 2.9)', new(1.9, 2.9)),
        ('fixed.new(22, 7)', new(22, 7)),
        ('fixed.new(7, 3) * fixed.new(-5, 7)', mul(new(7, 3), new(-5, 7))),
        ('fixed.new(22, 7) * fixed.new(22, 7)', mul(new(22, 7), new(22, 7))),
        ('fixed.new(2^20, 1) * fixed.new(2^20, 1)', mul(new(2 ** 20, 1), new(2 ** 20, 1))),
        ('fixed.new(7, 1) / fixed.new(-2, 1)', div(new(7, 1), new(-2, 1))),
        ('fixed.new(1, 3) / fixed.new(2, 7)', div(new(1, 3), new(2, 7))),
        ('fixed.new(-5, 1) / fixed.new(0, 1)', div(new(-5, 1), new(0, 1))),
        ('fixed.new(1, 2) / fixed.new(0, 1)', div(new(1, 2), new(0, 1))),
        ('fixed.deg2rad(fixed.new(180, 1))', deg2rad(new(180, 1))),
        ('fixed.deg2rad(fixed.new(-45, 1))', deg2rad(new(-45, 1))),
        ('fixed.new(1, 3) + fixed.new(1, 3) + fixed.new(1, 3)', s64(3 * new(1, 3))),
        ('fixed.new(3, 1) - fixed.new(1, 3)', s64(new(3, 1) - new(1, 3))),
        ('-fixed.new(1, 2)', s64(-new(1, 2))),
        ('fixed.new(2^31 - 1, 1) + fixed.new(1, 1)', s64(new(2 ** 31 - 1, 1) + new(1, 1))),
        ('fixed.new(5e9, 1)', new(5e9, 1)),
        ('fixed.new(-2^31, 1)', new(-2 ** 31, 1)),
        ('fixed.new(-2^31, -1)', new(-2 ** 31, -1)),
    ]
    for expression, raw in cases:
        print('{"%s", %d},' % (expression, raw))


if __name__ == '__main__':
    main()
