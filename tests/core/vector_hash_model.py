#!/usr/bin/env python3
"""Reference model of the rotated vectors pinned in Vector_test.cpp and the
name hashes pinned in StringName_test.cpp and PropertyMap_test.cpp.

The rotation follows the arbitrary-axis formula with the axis length taken
as a single-precision square root of the double sum of squares; the hashes
are 32-bit FNV-1a (offset basis 0x811c9dc5, prime 16777619).

    python3 tests/core/vector_hash_model.py
"""

import math
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def arb_rotate(v, axis, t):
    x, y, z = v
    a, b, c = axis
    l2 = a * a + b * b + c * c
    length = f32(math.sqrt(f32(l2)))
    d = a * x + b * y + c * z
    r = 1 / l2
    co, si = math.cos(t), math.sin(t)
    return ((((-(b * y) - c * z) * a + (b * b + c * c) * x) * co + d * a + (b * z - c * y) * length * si) * r,
            (((-(a * x) - c * z) * b + (a * a + c * c) * y) * co + d * b + (c * x - a * z) * length * si) * r,
            (((-(a * x) - b * y) * c + (a * a + b * b) * z) * co + d * c + (a * y - b * x) * length * si) * r)


def fnv1a32(text):
    h = 0x811C9DC5
    for byte in text.encode():
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h


def main():
    for v, axis, t in (((1, 0, 0), (0, 0, 2), math.pi / 2), ((1, 2, 3), (0.3, -1.1, 0.7), 0.9)):
        print('rotate %s about %s by %r: {%r, %r, %r}' % ((v, axis, t) + arb_rotate(v, axis, t)))
    for name in ('collision_name_399890', 'collision_name_1007040', 'k32728', 'k261234', 'key_naeeyaX'):
        print('FNV-1a 32 of %s: 0x%08x' % (name, fnv1a32(name)))


if __name__ == '__main__':
    main()
