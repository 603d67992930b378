#!/usr/bin/env python3
"""Reference model of the joystick axis response pinned in Joystick_test.cpp.

Each float operation is rounded to single precision as it happens (with one
operation at a time, rounding a double result to float is exact rounding);
powers are taken in double precision and then rounded. The rules: a dead zone
cut, the rest scaled to 0..1, then a power curve (c >= 1), its mirror
(0 < c < 1), an S-curve of exponent -c (c < 0) or nothing (c = 0). SDL's raw
axis value v reads as -1 for -32768 and v / 32767 otherwise; a full axis
takes the response of -x, a half axis that of |(x + 1) * 0.5|.

    python3 tests/app/joystick_model.py
"""

import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def response(deadzone, curve, x):
    deadzone, curve, x = f32(deadzone), f32(curve), f32(x)
    sign = -1.0 if x < 0 else 1.0
    a = abs(x)
    if a < deadzone:
        return 0.0
    t = f32(f32(1.0 / f32(1.0 - deadzone)) * f32(a - deadzone))
    c = curve
    if c >= 1:
        r = f32(t ** c)
    elif c > 0:
        r = f32(1.0 - f32(f32(1.0 - t) ** f32(1.0 / c)))
    elif c < 0:
        u = f32(2.0 * t)
        if u < 1:
            r = f32(f32(u ** -c) * 0.5)
        else:
            w = f32(2.0 * f32(t - 0.5))
            r = f32(f32(f32(1.0 - f32(f32(1.0 - w) ** -c)) * 0.5) + 0.5)
    else:
        r = 0.0
    return f32(sign * r)


def axis_reading(sdl_value):
    return -1.0 if sdl_value == -32768 else f32(sdl_value / 32767.0)


def main():
    print('dead zone, curve, x -> response')
    for dz, c, x in [(0.1, 1.0, 0.1), (0.1, 1.0, 0.05), (0.1, 1.0, 0.55), (0.1, 1.0, 1.0), (0.1, 1.0, -0.55),
                     (0.0, 2.0, 0.5), (0.0, 0.5, 0.5), (0.0, -2.0, 0.25), (0.0, -2.0, 0.75), (0.0, -2.0, 0.5),
                     (0.0, 0.0, 0.7), (0.2, 3.0, -0.6), (0.25, 0.25, 0.4), (0.1, -3.0, 0.9), (0.1, 7.0, -1.0),
                     (0.1, 0.3, 1.0)]:
        print('  {%gf, %gf, %gf, %.17gf}' % (dz, c, x, response(dz, c, x)))
    print('SDL value -> full axis, half axis (dead zone 0.1, curve 1)')
    for v in [-32768, 32767, 0, 16384]:
        x = axis_reading(v)
        full = response(0.1, 1.0, -x)
        half = response(0.1, 1.0, abs(f32(f32(x + 1.0) * 0.5)))
        print('  {%d, %.17gf, %.17gf}' % (v, full, half))


if __name__ == '__main__':
    main()
