#!/usr/bin/env python3
"""Independent model of the number-crunching parts of models, whose output
tables are pasted into the scene-graph tests:
    python3 tests/scenegraph/model_tables.py

- thruster flicker bytes (the per-thruster hash, rate and double sines);
- level-of-detail choices and billboard size factors;
- the segments of the debug circles of a model's bounding radius;
- random paint colours: the PCG32 stream seeded through lookup3's hashword,
  then hue, saturation and brightness as the hue families bound them.
Single-precision steps are rounded to float32 explicitly.
"""

import math
import struct

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


# --- thrusters -------------------------------------------------------------

def flicker(pos, time):
    x, y, z = (f32(c) for c in pos)
    h = f32_bits(f32(f32(y + x) + z))
    h ^= h >> 16
    h = (h * 0x21F0AAAD) & M32
    h ^= h >> 15
    h = (h * 0xD35A2D97) & M32
    r = ((h >> 15) ^ h) & 0xFFFF
    rate = f32(f32(f32(r / 65535.0) * 0.5) + 0.75)
    g = f32(rate * f32(f32(time) * 35.0))
    value = abs(math.sin(math.pow(g, 1.1)) * f32(math.sin(g)))
    return int(value * 255.0)


# --- level of detail and billboards ----------------------------------------

def lod_level(sizes, height, radius, fov_factor, distance):
    size = f32(f32(height * radius) / f32(f32(fov_factor) * f32(distance)))
    for i, s in enumerate(sizes):
        if float(s) > size:
            return i
    return len(sizes) - 1


def billboard_factor(height, distance):
    if distance <= 0:
        return 15.0
    return min(15.0, max(1.0, f32(height / f32(distance))))


# --- random colours --------------------------------------------------------

def rot(x, k):
    return ((x << k) | (x >> (32 - k))) & M32


def hashword(words, initval=0):
    a = b = c = (0xDEADBEEF + (len(words) << 2) + initval) & M32
    k = list(words)
    while len(k) > 3:
        a, b, c = (a + k[0]) & M32, (b + k[1]) & M32, (c + k[2]) & M32
        a = (a - c) & M32; a ^= rot(c, 4); c = (c + b) & M32
        b = (b - a) & M32; b ^= rot(a, 6); a = (a + c) & M32
        c = (c - b) & M32; c ^= rot(b, 8); b = (b + a) & M32
        a = (a - c) & M32; a ^= rot(c, 16); c = (c + b) & M32
        b = (b - a) & M32; b ^= rot(a, 19); a = (a + c) & M32
        c = (c - b) & M32; c ^= rot(b, 4); b = (b + a) & M32
        k = k[3:]
    if not k:
        return c
    if len(k) == 3:
        c = (c + k[2]) & M32
    if len(k) >= 2:
        b = (b + k[1]) & M32
    a = (a + k[0]) & M32
    c ^= b; c = (c - rot(b, 14)) & M32
    a ^= c; a = (a - rot(c, 11)) & M32
    b ^= a; b = (b - rot(a, 25)) & M32
    c ^= b; c = (c - rot(b, 16)) & M32
    a ^= c; a = (a - rot(c, 4)) & M32
    b ^= a; b = (b - rot(a, 14)) & M32
    c ^= b; c = (c - rot(b, 24)) & M32
    return c


class Pcg32:
    MULT = 0x5851F42D4C957F2D
    INC = 0x14057B7EF767814F

    def __init__(self, seed_words):
        # The reference seeding: state 0, a step, add the seed, a step.
        self.state = 0
        self.step()
        self.state = (self.state + hashword(seed_words)) & M64
        self.step()

    def step(self):
        self.state = (self.state * self.MULT + self.INC) & M64

    def next(self):
        old = self.state
        self.step()
        xorshifted = (((old >> 18) ^ old) >> 27) & M32
        r = old >> 59
        return ((xorshifted >> r) | (xorshifted << ((32 - r) & 31))) & M32


def draw(rng, lo, hi):
    span = (hi - lo + 1) & M32
    value = (lo + rng.next() % span) & M32
    return value - (1 << 32) if value & 0x80000000 else value


FAMILIES = [
    (1, (0, 360), [(0, 0), (100, 0)]),
    (2, (-26, 18), [(20, 100), (30, 92), (40, 89), (50, 85), (60, 78), (70, 70), (80, 60), (90, 55), (100, 50)]),
    (3, (19, 46), [(20, 100), (30, 93), (40, 88), (50, 86), (60, 85), (70, 70), (100, 70)]),
    (4, (47, 62), [(25, 100), (40, 94), (50, 89), (60, 86), (70, 84), (80, 82), (90, 80), (100, 75)]),
    (5, (63, 178), [(30, 100), (40, 90), (50, 85), (60, 81), (70, 74), (80, 64), (90, 50), (100, 40)]),
    (6, (179, 257), [(20, 100), (30, 86), (40, 80), (50, 74), (60, 60), (70, 52), (80, 44), (90, 39), (100, 35)]),
    (7, (258, 282), [(20, 100), (30, 87), (40, 79), (50, 70), (60, 65), (70, 59), (80, 52), (90, 45), (100, 42)]),
    (8, (283, 334), [(20, 100), (30, 90), (40, 86), (60, 84), (80, 80), (90, 75), (100, 73)]),
]
RANDOM, DARK, LIGHT, BRIGHT = 0, 1, 2, 3


def family_of(hue):
    if 334 <= hue <= 360:
        hue -= 360
    for fid, (lo, hi), bounds in FAMILIES:
        if lo <= hue <= hi:
            return bounds
    return []


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def colour(rng, hue_id, lum):
    rng_hues = {fid: r for fid, r, _ in FAMILIES}.get(hue_id, (0, 360))
    hue = draw(rng, *rng_hues)
    if hue < 0:
        hue += 360
    if lum == RANDOM:
        sat = draw(rng, 0, 100)
    elif hue_id == 1:
        sat = 0
    else:
        bounds = family_of(hue)
        smin, smax = bounds[0][0], bounds[-1][0]
        if lum == DARK:
            smin = smax - 10
        elif lum == LIGHT:
            smax = 55
        elif lum == BRIGHT:
            smin = 55
        sat = draw(rng, smin, smax)
    bounds = family_of(hue)
    bmin = 0
    for (s1, v1), (s2, v2) in zip(bounds, bounds[1:]):
        if s1 <= sat <= s2:
            bmin = v1 + trunc_div(v2 - v1, s2 - s1) * (sat - s1)
            break
    bmax = 100
    if lum == RANDOM:
        bmin = 0
    elif lum == DARK:
        bmax = bmin + 20
    elif lum == LIGHT:
        bmin = (bmin + 100) // 2
    val = draw(rng, bmin, bmax)
    h = 1.0 if hue == 0 else 359.0 if hue == 360 else float(hue)
    h6 = h / 360.0 * 6.0
    i = math.floor(h6)
    f = h6 - i
    s, v = sat / 100.0, val / 100.0
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    rgb = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][int(i)]
    return tuple(int(math.floor(c * 255.0)) for c in rgb) + (255,)


def circle_segments():
    """Line segments of a debug circle: the angle steps in single precision."""
    a, step, end, n = f32(0.0), f32(0.04363323375582695), f32(6.2831854820251465), 0
    while a < end:
        n += 1
        a = f32(a + step)
    return n


def main():
    print(f"// Debug circle segments: {circle_segments()}")
    print("// Thruster flicker: position, time -> byte")
    for pos in [(0, 0, 0), (1, 2, 3), (-4.5, 0.25, 7), (10, -3, 0.5)]:
        for time in [0.0, 0.1, 1.0, 12.345, 1000.5]:
            print(f"{{{{{pos[0]}f, {pos[1]}f, {pos[2]}f}}, {time}, {flicker(pos, time)}}},")
    print("// LOD level: sizes {100, 500}, height 1080, radius 10, fov factor 1 -> distance, level")
    for d in [1, 100, 107.9, 108, 108.1, 216, 1000, 5000]:
        print(f"{{{d}f, {lod_level([100, 500], 1080, 10, 1.0, d)}}},")
    print("// Billboard factor: height 1080 -> distance, factor")
    for d in [0, 10, 72, 100, 1000, 1080, 5000]:
        print(f"{{{d}f, {billboard_factor(1080, d)!r}f}},")
    print("// Random colours: seed, hue id, luminosity -> three colours")
    for seed, hue_id, lum in [(1, 0, BRIGHT), (42, 0, BRIGHT), (12345, 0, BRIGHT), (7, 1, BRIGHT),
                              (7, 5, DARK), (99, 2, LIGHT), (2024, 0, RANDOM)]:
        rng = Pcg32([seed])
        cols = [colour(rng, hue_id, lum) for _ in range(3)]
        print(f"{{{seed}, {hue_id}, {lum}, {{{', '.join('Color4ub' + str(c) for c in cols)}}}, {rng.next()}u}},")


if __name__ == "__main__":
    main()
