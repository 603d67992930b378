#!/usr/bin/env python3
"""Independent model of the spherical blend of two rotations pinned in
Quaternion_test.cpp, in single precision (each step rounded to float32) and
in double precision:

    python3 tests/core/quaternion_model.py
"""

import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def slerp(q0, q1, f, r):
    """q0 towards q1 by f along the shorter arc; r rounds each step."""
    d = r(sum(a * b for a, b in zip(q0, q1)))
    if d < 0:
        d = -d
        q1 = [-c for c in q1]
    if r(1.0 - d) > r(0.0001):
        theta = r(math.acos(d))
        s = r(math.sin(theta))
        w0 = r(r(math.sin(r(r(1 - f) * theta))) / s)
        w1 = r(r(math.sin(r(f * theta))) / s)
    else:
        w0, w1 = r(1.0 - f), r(f)
    return [r(r(w0 * a) + r(w1 * b)) for a, b in zip(q0, q1)]


def main():
    h = math.sqrt(0.5)
    cases = [((1, 0, 0, 0), (h, 0, 0, h), 0.5), ((1, 0, 0, 0), (0, 0, 0, 1), 0.25),
             ((1, 0, 0, 0), (-h, 0, 0, -h), 0.5), ((1, 0, 0, 0), (0.99999, 0.0044721, 0, 0), 0.5)]
    print("// single: q0, q1, fraction -> q (w, x, y, z)")
    for q0, q1, fr in cases:
        q0f = [f32(c) for c in q0]
        q1f = [f32(c) for c in q1]
        q = slerp(q0f, q1f, f32(fr), f32)
        print(f"{{{{{', '.join(repr(c) + 'f' for c in q0f)}}}, {{{', '.join(repr(c) + 'f' for c in q1f)}}}, {fr}f, "
              f"{{{', '.join(repr(c) + 'f' for c in q)}}}}},")
    print("// double: q0, q1, fraction -> q (w, x, y, z)")
    half = 0.5
    cases = [((half, half, half, half), (h, 0, h, 0), 0.3), ((h, h, 0, 0), (0, 0, -h, -h), 0.75),
             ((h, h, 0, 0), (-h, 0, -h, 0), 0.4), ((1, 0, 0, 0), (0.99999999, 0.0001414213527, 0, 0), 0.5)]
    for q0, q1, fr in cases:
        q = slerp(q0, q1, fr, lambda x: x)
        print(f"{{{{{', '.join(repr(c) for c in q0)}}}, {{{', '.join(repr(c) for c in q1)}}}, {fr}, "
              f"{{{', '.join(repr(c) for c in q)}}}}},")


if __name__ == "__main__":
    main()
