#!/usr/bin/env python3
"""Reference model of the fixed-point results pinned in Fixed_test.cpp.

Written from the rules with Python's exact integers: 32.32 products and
quotients on sign and magnitude (the magnitude truncated and cut to 64 bits,
a zero divisor giving an all-ones quotient), and the 16.48 cube root as 48
Newton steps with a truncated third.

    python3 tests/core/fixed_model.py
"""

M64 = (1 << 64) - 1
ONE, ONE48 = 1 << 32, 1 << 48
INT64_MAX = (1 << 63) - 1


def s64(x):
    x &= M64
    return x - (1 << 64) if x >= 1 << 63 else x


def mul(a, b, shift=32):
    mag = ((abs(a) * abs(b)) >> shift) & M64
    return s64(-mag if (a < 0) != (b < 0) else mag)


def div(a, b, shift=32):
    mag = ((abs(a) << shift) // abs(b)) & M64 if b else M64
    return s64(-mag if (a < 0) != (b < 0) else mag)


def cube_root48(v):
    x = v
    for _ in range(48):
        t = mul(2 * ONE48, x, 48)
        q = div(v, mul(x, x, 48), 48)
        x = mul(s64(t + q), ONE48 // 3, 48)
    return x


def main():
    print('a, b -> product, quotient')
    for a, b in ((6442450944, -9663676416), (123456789012, 987654321), (-30064771072, 6442450944),
                 (1099511627776, -1048576), (INT64_MAX, 8589934592), (7 * ONE, -2 * ONE), (-3, ONE // 2),
                 (3, -ONE // 2), (-7, 2 * ONE), (ONE << 20, ONE << 20), (5 * ONE, 0), (-5 * ONE, 0)):
        print('  {%d, %d, %d, %d}' % (a, b, mul(a, b), div(a, b)))
    print('cube roots in 16.48')
    for v in (ONE48, 8 * ONE48, 27 * ONE48, -8 * ONE48, 0, 2 * ONE48, ONE48 // 2):
        print('  {%d, %d}' % (v, cube_root48(v)))
    print('fixed(1, 3) raw %d' % ((1 << 32) // 3))


if __name__ == '__main__':
    main()
