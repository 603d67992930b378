#!/usr/bin/env python3
"""Reference model of the values pinned in GeometryHelpers_test.cpp.

Written from the rules: the distance of a point from a line with every step
in single precision, and the random ring and sphere points in double
precision, drawing from the independent generator of
tests/core/random_model.py seeded with 12345.

    python3 tests/galaxy/geometry_model.py
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core'))
from random_model import Random  # noqa: E402


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def distance_point_to_line(start, end, point):
    start, end, point = [[f32(v) for v in p] for p in (start, end, point)]
    d = [f32(e - s) for s, e in zip(start, end)]
    length = f32(math.sqrt(f32(f32(f32(d[0] * d[0]) + f32(d[1] * d[1])) + f32(d[2] * d[2]))))
    along = [f32(f32(p - s) * dd) for p, s, dd in zip(point, start, d)]
    t = f32(f32(along[2] + f32(along[0] + along[1])) / f32(length * length))
    c = [f32(s + f32(dd * t)) for s, dd in zip(start, d)]
    sq = [f32(f32(cc - p) * f32(cc - p)) for cc, p in zip(c, point)]
    return f32(math.sqrt(f32(sq[2] + f32(sq[1] + sq[0]))))


def point_in_ring(rng, lo, hi):
    u1, u2 = rng.int32(), rng.int32()
    r = math.sqrt(u1 * 2.0 ** -32 * (hi * hi - lo * lo) + lo * lo)
    a = u2 * 2.0 ** -32 * 6.283185307179586
    return math.cos(a) * r, math.sin(a) * r, 0.0


def point_on_sphere(rng, lo, hi):
    u1, u2, u3 = rng.int32(), rng.int32(), rng.int32()
    radius = u1 * 2.0 ** -32 * (hi - lo) + lo
    z = u2 * (2.0 ** -32 + 2.0 ** -64) * 2 - 1
    a = u3 * 2.0 ** -32 * 6.283185307179586
    s = math.sqrt(1 - z * z)
    return math.cos(a) * (s * radius), (s * radius) * math.sin(a), z * radius


def main():
    d = distance_point_to_line((1.5, -2.0, 0.25), (4.0, 1.0, -3.0), (0.3, 2.2, 1.7))
    print('distance %s (%.9g)' % (float.hex(d), d))
    rng = Random(12345)
    print('ring %.16g %.16g %.16g' % point_in_ring(rng, 100.0, 200.0))
    print('sphere %.17g %.17g %.17g' % point_on_sphere(rng, 10.0, 20.0))
    print('next output 0x%08x' % rng.int32())


if __name__ == '__main__':
    main()
