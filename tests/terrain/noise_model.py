#!/usr/bin/env python3
"""Independent model of the terrain noise: simplex noise, the octave sums
and the feature functions, written from their definitions. Prints the tables
pasted into Noise_test.cpp. Run: python3 tests/terrain/noise_model.py
"""
import math
import terrain_model

PERM = [151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99,
        37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
        57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27,
        166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244,
        102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130,
        116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118,
        126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248,
        152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79,
        113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
        241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115,
        121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66,
        215, 61, 156, 180]
assert sorted(PERM) == list(range(256))
P = PERM + PERM
GRAD = [(1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1), (1, 0, -1), (-1, 0, -1),
        (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1)]


def fastfloor(v):
    # Python's int() truncates exactly at any size.
    return int(v) if v > 0 else int(v - 1)


def simplex(x, y, z):
    s = (x + y + z) * (1.0 / 3.0)
    i, j, k = fastfloor(x + s), fastfloor(y + s), fastfloor(z + s)
    t = (i + j + k) * (1.0 / 6.0)
    x0, y0, z0 = x - (i - t), y - (j - t), z - (k - t)
    A, B, C = y0 >= z0, y0 <= x0, z0 <= x0
    i1, j1, k1 = int(B and C), int(A and not B), int(not A and not C)
    i2, j2, k2 = int(B or C), int((not B) or A), int(not (A and C))
    g6, g3 = 1.0 / 6.0, 1.0 / 3.0
    corners = [(x0, y0, z0, 0, 0, 0),
               (x0 - i1 + g6, y0 - j1 + g6, z0 - k1 + g6, i1, j1, k1),
               (x0 - i2 + g3, y0 - j2 + g3, z0 - k2 + g3, i2, j2, k2),
               (x0 - 1 + 0.5, y0 - 1 + 0.5, z0 - 1 + 0.5, 1, 1, 1)]
    ii, jj, kk = i & 255, j & 255, k & 255
    total = 0.0
    for cx, cy, cz, di, dj, dk in corners:
        g = P[ii + di + P[jj + dj + P[kk + dk]]] % 12
        tt = 0.6 - cx * cx - cy * cy - cz * cz
        if tt > 0:
            gx, gy, gz = GRAD[g]
            total += tt ** 4 * (gx * cx + gy * cy + gz * cz)
    return 32.0 * total


def octave_sum(d, r, p, absolute=False):
    amp, freq, lac, octs = d
    total, w = 0.0, r
    for _ in range(octs):
        n = simplex(p[0] * freq, p[1] * freq, p[2] * freq)
        total += w * (abs(n) if absolute else n)
        freq *= lac
        w *= r
    return total


def fbm(d, r, p): return (octave_sum(d, r, p) + 1) * 0.5
def ridged(d, r, p): return (1 - abs(octave_sum(d, r, p))) ** 2
def ridged3(d, r, p): return 1 - abs(octave_sum((d[0], d[1], d[2], 3), r, p))
def billow(d, r, p): return (2 * abs(octave_sum(d, r, p)) - 1) + 1
def sqrtn(d, r, p): return math.sqrt(10 * abs(octave_sum(d, r, p)))
def turb(d, r, p): return abs(octave_sum(d, r, p, True))


def band_ab(n):
    if n > 0.73: return 1.0
    if n > 0.72: return (n - 0.72) / (0.73 - 0.72)
    if n > 0.71: return 0.0
    if n > 0.70: return 1 - (n - 0.70) / (0.71 - 0.70)
    return 1.0


def band_c(n):
    if n > 0.72: return 1.0
    if n > 0.715: return (n - 0.715) / (0.72 - 0.715)
    if n > 0.71: return 1 - (n - 0.71) / (0.715 - 0.71)
    return 1.0


def canyon(d, p, r, shape, ridge=False):
    q = (p[0] * d[1], p[1] * d[1], p[2] * d[1])
    s = octave_sum((0, 1.0, 2.0, d[3]), r, q)
    n = (1 - abs(s)) ** 2 if ridge else (s + 1) * 0.5
    return d[0] * shape(n)


def river(d, p, idx):
    q = (p[0] * 0.5 * d[1], p[1] * 0.5 * d[1], p[2] * 0.5 * d[1])
    n = (octave_sum((0, 1.0, 2.0, d[3]), 0.585, q) + 1) * 0.5
    e, h, l, m = (0.76, 0.715, 0.715, 0.67) if idx == 0 else (0.99, 0.51, 0.49, 0.01)
    if n > e: s = 1.0
    elif n > h: s = (n - h) / (e - h)
    elif n > l: s = 0.0
    elif n > m: s = 1 - (n - m) / (l - m)
    else: s = 1.0
    return d[0] * s


def crater(d, p, pits):
    total, f, a = 0.0, d[1], d[0]
    for _ in range(d[3]):
        n = abs(simplex(p[0] * f, p[1] * f, p[2] * f))
        if pits:
            if n > 0.93: total -= a
            elif n > 0.9: total -= ((n - 0.9) / (0.93 - 0.9)) ** 2 * a
        else:
            if 0.93 < n <= 0.94: total += (((0.94 - 0.93) - (n - 0.93)) / (0.94 - 0.93)) ** 2 * a
            elif 0.9 < n <= 0.93: total += ((n - 0.9) / (0.93 - 0.9)) ** 2 * a
        f *= 2
        a *= 0.5
    return total


def cones(d, p, wide):
    top, ramp, rise, damp, g, k = (0.975, 0.971, 0.9, 0.6, 0.4, 3) if wide else (0.98, 0.964, 0.76, 0.6, 0.15, 4)
    total, a = 0.0, d[0]
    for _ in range(d[3]):
        n = abs(simplex(p[0] * d[1], p[1] * d[1], p[2] * d[1]))
        if n > top: pass
        elif n > ramp: total += a * ((top - ramp) - (n - ramp)) / (top - ramp)
        elif n > rise: total += ((n - rise) / (ramp - rise)) ** 2 * a
        elif n > damp: total *= (rise - n) / (rise - damp)
        a *= g
    return k * total


POINTS = [(0.1, 0.2, 0.3), (-0.7, 0.45, 0.55), (12.25, -3.5, 7.125), (-100.3, 42.42, -0.001),
          (3e10, -2e10, 1e10), (-3e10, 2.5e10, 7e9), (0.5, 0.5, 0.5), (1e-9, -1e-9, 2e-9)]


def features(d, p):
    return (canyon(d, p, 0.56, band_ab), canyon(d, p, 0.56, band_ab, True), canyon(d, p, 0.585, band_ab),
            canyon(d, p, 0.585, band_ab, True), canyon(d, p, 0.54, band_c), canyon(d, p, 0.54, band_c, True),
            river(d, p, 0), river(d, p, 1), crater(d, p, False), crater(d, p, True), cones(d, p, False),
            cones(d, p, True))


def feature_points(d):
    """Directions on a spiral; the first that puts each feature strictly
    between its extremes (a ramp, a rim, a cone) is kept."""
    chosen, covered = [], set()
    n = 4000
    for i in range(n):
        y = 1 - 2 * (i + 0.5) / n
        r = math.sqrt(1 - y * y)
        a = i * 2.399963229728653
        p = (round(r * math.cos(a), 6), round(y, 6), round(r * math.sin(a), 6))
        v = features(d, p)
        new = {k for k, x in enumerate(v) if x != 0 and abs(x) != 0.7 and k not in covered}
        if new:
            covered |= new
            chosen.append(p)
    return chosen


def main():
    print('// simplex at chosen points')
    for p in POINTS:
        print('{{%.17g, %.17g, %.17g}, %.17g},' % (p + (simplex(*p),)))
    print('// octave functions of def (amplitude 0.8, frequency 3.7, lacunarity 2, 5 octaves), r = 0.6')
    d = (0.8, 3.7, 2.0, 5)
    for p in POINTS[:4]:
        vals = (octave_sum(d, 0.6, p), fbm(d, 0.6, p), ridged(d, 0.6, p), ridged3(d, 0.6, p), billow(d, 0.6, p),
                sqrtn(d, 0.6, p), turb(d, 0.6, p))
        print('{{%.17g, %.17g, %.17g}, {%s}},' % (p + (', '.join('%.17g' % v for v in vals),)))
    print('// feature functions of def (amplitude 0.7, frequency 9.3, lacunarity 2, 6 octaves): canyon A, rA, B,')
    print('// rB, C, rC, river 0, river 1, crater rims, pits, cones, wide cones')
    d = (0.7, 9.3, 2.0, 6)
    for p in feature_points(d):
        vals = (canyon(d, p, 0.56, band_ab), canyon(d, p, 0.56, band_ab, True), canyon(d, p, 0.585, band_ab),
                canyon(d, p, 0.585, band_ab, True), canyon(d, p, 0.54, band_c), canyon(d, p, 0.54, band_c, True),
                river(d, p, 0), river(d, p, 1), crater(d, p, False), crater(d, p, True), cones(d, p, False),
                cones(d, p, True))
        print('{{%.17g, %.17g, %.17g}, {%s}},' % (p + (', '.join('%.17g' % v for v in vals),)))
    # Asteroid height of the terrain_model body at two directions.
    m = terrain_model.Model(terrain_model.Body(0x12345678, 1 << 32, 1 << 32, 0x80000000, 0xC0000000, 0x40000000))
    terrain_model.height_tables(m, 'Asteroid')
    print('// Asteroid heights of MakeBody(..., 0x12345678)')
    for p in [(0.6, 0.8, 0.0), (0.36, 0.48, -0.8)]:
        d0 = (m.defs[0][0], m.defs[0][1], 2.0, m.defs[0][2])
        d1 = (m.defs[1][0], m.defs[1][1], 2.0, m.defs[1][2])
        h = fbm(d0, 0.4, p) * ridged3(d1, 0.5, p) * m.ratio
        print('{{%.17g, %.17g, %.17g}, %.17g},' % (p + (max(h, 0.0),)))
    fractals()


def rec(m, i):
    a, f, o = m.defs[i]
    return (a, f, 2.0, o)


def hills_ridged(m, p, sea):
    c = (1 - abs(octave_sum(rec(m, 3), 0.65, p))) ** 2 * (1 - sea) - 0.1 * sea
    T = turb(rec(m, 4), 0.5, p)
    g, k = 0.55 * T, 0.58 * T
    A = 0.5 * (1 - abs(octave_sum(rec(m, 4), g, p))) ** 2 + 0.25 * c * (1 - abs(octave_sum(rec(m, 5), k, p))) ** 2
    F = A + 0.001 * (1 - abs(octave_sum(rec(m, 6), A * g, p))) ** 2
    if c < 0.01:
        F = F * c * 100
    return max((F + c) * m.ratio, 0.0)


def f32(x):
    import struct
    return struct.unpack('f', struct.pack('f', x))[0]


def mountains_volcano(m, p, sea):
    R = lambda i: rec(m, i)
    A = lambda i: m.defs[i][0]
    c = fbm(R(0), 0.5, p) - sea - A(0) * sea
    v = cones(R(7), p, False)
    c = c + (v * c * 3000 if c < 0.01 else v * 30)
    c = max(c, 0.0)
    band = canyon(R(8), p, 0.585, band_ab)
    s = 2 * c if c < f32(0.2) else (0.4 if c < f32(0.4) else 0.4 * (0.4 / c))
    c = c + band * s
    o = max(c - f32(0.05), 0.0) * f32(0.01)
    B = fbm(R(5), 0.5, p) * fbm(R(4), 0.5, p) * A(5)
    q = o + (o * B * 100 if o < 0.01 else B)
    P = fbm(R(6), 0.5, p) * fbm(R(4), 0.5, p) * A(6)
    P = q * P * 50 if q < 0.02 else (f32(0.02) / q) * P
    if o <= 0:
        return 0.0
    q = q + P
    a = fbm(R(2), 0.5, p) ** 3 * fbm(R(1), 0.5, p) * A(2)
    if q > 2.5:
        q = q + fbm(R(4), 0.5, p) * A(3) * fbm(R(3), 0.5, p) ** 3 * (q - 2.5) * f32(0.6)
    r = q + 60 * q * a if q < 0.01 else q + f32(0.6) * a
    return max(r * m.ratio, 0.0)


def gg_uranus(m, p):
    v = 3.142 * p[1] * p[1]
    V = (v, v, v)
    s = octave_sum(rec(m, 0), 0.7, V)
    f = fbm(rec(m, 1), 0.6, V)
    l = fbm(rec(m, 2), 0.5, V)
    o = min(max(((0.5 * f + 0.5 * (1 - abs(s)) ** 2 + 0.2 * l) * 0.5) ** 3, 0.0), 1.0)
    lo, hi = (0.4, 0.5, 0.55), (0.85, 0.95, 0.96)
    return tuple((1 - o) * a + o * b for a, b in zip(lo, hi))


def fractals():
    body = terrain_model.Body(0x12345678, 1 << 32, 1 << 32, 0x80000000, 0xC0000000, 0x40000000)
    dirs = [(0.6, 0.8, 0.0), (0.36, 0.48, -0.8), (-0.48, 0.6, 0.64), (0.0, -0.28, 0.96), (-0.8, 0.0, -0.6)]
    print('// fractal heights of MakeBody(..., 0x12345678) with sea level 0 (HillsRidged, MountainsVolcano)')
    hr = terrain_model.Model(body); terrain_model.height_tables(hr, 'HillsRidged')
    mv = terrain_model.Model(body); terrain_model.height_tables(mv, 'MountainsVolcano')
    for p in dirs:
        print('{{%.17g, %.17g, %.17g}, {%.17g, %.17g}},' % (p + (hills_ridged(hr, p, 0.0), mountains_volcano(mv, p, 0.0))))
    print('// GGUranus colours of the same body')
    gg = terrain_model.Model(body); terrain_model.height_tables(gg, 'GGUranus')
    for p in dirs:
        print('{{%.17g, %.17g, %.17g}, {%.17g, %.17g, %.17g}},' % (p + gg_uranus(gg, p)))


if __name__ == '__main__':
    main()
