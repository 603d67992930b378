#!/usr/bin/env python3
"""Independent model of a planet's ring texture: the width factor, the seeded
offset, two simplex samples per row and the single-precision brightness
curve. Prints the rows pasted into PlanetRings_test.cpp.
Run: python3 tests/terrain/ring_model.py
"""
import math
import struct

import noise_model
import terrain_model

EARTH_RADIUS = 6378135.0


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def g(y):
    return f32(math.sqrt(f32(math.sqrt(f32(math.log(f32(1.0 + y)))))))


def ring_rows(seed, inner, outer, earth_radii, colour):
    radius = earth_radii * EARTH_RADIUS
    w = f32((outer - inner) * radius / 15000000.0)
    t = 2048.0 * terrain_model.Pcg((seed + 4609837) & 0xFFFFFFFF).unit()
    g1 = g(1.0)
    rows = []
    for k in range(256):
        x = f32(f32(k / 256.0) * w)
        coarse = noise_model.simplex(5.0 * x, t, 0.0)
        fine = noise_model.simplex(10.0 * x, t, 0.0)
        v = fine * 0.15 + (coarse * 0.6 + 0.25)
        texel = (0, 0, 0, 0)
        if v >= 0:
            m = f32(g(f32(v)) / g1)
            r, gg, b, a = colour
            texel = (int(f32(r * m)), int(f32(gg * m)), int(f32(b * m)),
                     int(f32(f32(f32(m * 0.25) + 0.75) * a)))
        if k in (0, 255):
            texel = (0, 0, 0, 0)
        rows.append(texel)
    return rows


def main():
    rows = ring_rows(42, 1.25, 2.5, 10.0, (200, 180, 150, 255))
    for k in (0, 1, 2, 17, 44, 64, 100, 110, 128, 200, 254, 255):
        print("        {%d, {%d, %d, %d, %d}}," % ((k,) + rows[k]))


if __name__ == "__main__":
    main()
