#!/usr/bin/env python3
"""Independent model of the terrain base: the seeded generator, the
constructor's draws and maximum height, and the fractal definitions each
height class writes. Prints the tables pasted into Terrain_test.cpp.
Run: python3 tests/terrain/terrain_model.py
"""
import math

M64 = (1 << 64) - 1
MUL = 0x5851F42D4C957F2D
INC = 0x14057B7EF767814F


def rot(x, k):
    return ((x << k) | (x >> (32 - k))) & 0xFFFFFFFF


def hashword(words, initval=0):
    a = b = c = (0xDEADBEEF + (len(words) << 2) + initval) & 0xFFFFFFFF
    assert len(words) == 1
    a = (a + words[0]) & 0xFFFFFFFF
    c ^= b; c = (c - rot(b, 14)) & 0xFFFFFFFF
    a ^= c; a = (a - rot(c, 11)) & 0xFFFFFFFF
    b ^= a; b = (b - rot(a, 25)) & 0xFFFFFFFF
    c ^= b; c = (c - rot(b, 16)) & 0xFFFFFFFF
    a ^= c; a = (a - rot(c, 4)) & 0xFFFFFFFF
    b ^= a; b = (b - rot(a, 14)) & 0xFFFFFFFF
    c ^= b; c = (c - rot(b, 24)) & 0xFFFFFFFF
    return c


class Pcg:
    def __init__(self, seed):
        self.state = 0
        self.step()
        self.state = (self.state + hashword([seed])) & M64
        self.step()

    def step(self):
        self.state = (self.state * MUL + INC) & M64

    def int32(self):
        old = self.state
        self.step()
        xs = (((old >> 18) ^ old) >> 27) & 0xFFFFFFFF
        r = old >> 59
        return ((xs >> r) | (xs << ((32 - r) & 31))) & 0xFFFFFFFF

    def unit(self):
        return self.int32() / 4294967296.0


def fx(raw):
    return raw / 4294967296.0


class Body:
    def __init__(self, seed, radius_raw, mass_raw, volc_raw, metal_raw, life_raw, star=False, aspect=1.0):
        self.seed = seed
        self.R = fx(radius_raw) * (6.955e8 / aspect if star else 6378135.0)
        self.M = fx(mass_raw) * (1.98892e30 if star else 5.9742e24)
        self.volc = min(max(fx(volc_raw), 0.0), 1.0)
        self.metal = fx(metal_raw)
        self.life = fx(life_raw)
        self.aspect = aspect


class Model:
    """The Terrain constructor: maximum height, then 233 draws."""

    def __init__(self, body):
        R = body.R
        c = R * 9000.0 * R * (body.volc + 0.5) / (body.M * 6.64e-12)
        self.H = min(max(c, 100.0), R)
        self.R = R
        self.ratio = self.H / R
        self.rng = Pcg(body.seed)
        self.first = self.rng.unit()
        m, L = body.metal, body.life
        d = lambda lo, hi: lo + self.rng.unit() * (hi - lo)
        self.sets = {}
        metal = []
        for _ in range(8):
            a = d(0.3, 1.0); b = d(0.3, a); cc = d(0.3, b)
            metal.append((max(m * a, cc), max(m * b, cc), cc))
        self.sets['tintMetal'] = metal
        dark = []
        for _ in range(8):
            a = d(0.05, 0.3); b = d(0.05, a); cc = d(0.05, b)
            dark.append((max(m * a, cc), max(m * b, cc), cc))
        self.sets['tintMetalDark'] = dark
        self.sets['tintGrey'] = [(g, g, g) for g in [d(0.3, 0.9) for _ in range(8)]]
        life = []
        for _ in range(8):
            a = d(0.3, 1.0); b = d(0.3, a); cc = d(0.2, b)
            life.append((b, max(L * a, b), cc * (1 - L)))
        self.sets['tintLife'] = life
        for _ in range(8):
            d(0.05, 0.3); d(0, 0); d(0, 0)  # tintLifeDark: three draws (values unused here)
        for _ in range(8 * 2 + 8 * 2 + 8 * 3 + 8 * 3 + 8 * 3 + 8 * 3):
            self.rng.int32()
        self.defs = {}

    def setfracdef(self, i, h, w, s):
        amp = h / (self.ratio * self.R)
        freq = self.R / w
        o = math.ceil(math.log(w / s) / math.log(2.0))
        self.defs[i] = (amp, freq, max(1, o))

    def u(self, lo, hi):
        return lo + self.rng.unit() * (hi - lo)


def height_tables(m, name):
    H = m.H
    S, u = m.setfracdef, m.u
    if name in ('Asteroid', 'Asteroid2'):
        S(0, 0.05 * H, 1e6, 10000); S(1, 0.3 * H, u(4, 20) * (0.3 * H), 20)
        if name == 'Asteroid2':
            S(2, H, u(50, 100) * H, 20); S(3, 0.07 * H, 1e6, 100); S(4, 0.05 * H, 8e5, 100)
    elif name == 'HillsRidged':
        S(0, H, u(5, 15), 10); S(1, H, u(20, 40), 10); S(2, 5e-9 * H, u(40, 80), 10)
        S(3, 1e-5 * H, u(1e6, 2e7), 1000); S(4, H, u(1e5, 5e6), 200); S(5, 5e-5 * H, u(1000, 5e4), 100)
        S(6, 2e-8 * H, u(250, 1000), 50)
    elif name == 'GGUranus':
        x = 0.1 * H
        S(0, x, 3e7, 1000); S(1, x, 9e7, 1000); S(2, x, 8e7, 1000)
    elif name == 'HillsRivers':
        S(0, H, u(5, 15), 10); S(1, H, u(20, 40), 10); S(2, 8e-9 * H, u(5, 70), 10)
        S(3, H, u(1e6, 2e7), 10000); S(4, 1e-5 * H, 1e5, 1000); S(5, 1e-6 * H, u(1e5, 1e6), 100)
        S(6, 2e-7 * H, u(500, 2e4), 50)
    elif name == 'MountainsCraters':
        S(0, H, u(1e6, 1e7), 20); S(1, 0.3 * H, u(4, 20) * (0.3 * H), 20); S(2, H, u(50, 100) * H, 20)
        S(4, H, u(100, 200) * H, 20); S(3, 0.3 * H, u(2.5, 3.5) * (0.3 * H), 20)
        S(5, 0.05 * H, 8e5, 1000); S(6, 0.05 * H, 1e6, 10000)
    elif name == 'MountainsRidged':
        S(0, H, u(1e6, 1e7), 20); S(1, H, u(50, 100) * H, 8); S(2, 0.9 * H, u(4, 200) * (0.9 * H), 10)
        S(3, H, u(120, 2000) * H, 1000); S(4, H, u(100, 200) * H, 20)
        S(5, 0.16 * H, u(2.5, 30.5) * (0.4 * H), 20); S(6, 0.08 * H, u(20.5, 350.5) * (0.4 * H), 10000)
        S(7, H, u(100, 2000) * H, 100); S(8, 0.12 * H, u(2.5, 300.5) * (0.4 * H), 500)
        S(9, 0.08 * H, u(2.5, 300.5) * (0.4 * H), 20)
    elif name == 'MountainsVolcano':
        S(0, H, u(1e6, 1e7), 20); S(1, H, u(50, 100) * H, 20); S(2, 0.8 * H, u(4, 20) * (0.8 * H), 20)
        S(3, 0.8 * H, u(12, 200) * (0.8 * H), 20); S(4, H, u(100, 200) * H, 20)
        S(5, 0.7 * H, u(2.5, 3.5) * (0.7 * H), 20); S(6, 0.7 * H, u(2.5, 3.5) * (0.7 * H), 20)
        S(7, 20000, 5e6, 1000); S(8, 0.5 * H, 2e6, 100)
    elif name == 'RuggedLava':
        S(0, H, u(1e6, 1e7), 20); S(1, H, u(50, 100) * H, 20); S(2, H, u(4, 20) * H, 20)
        S(3, H, u(12, 200) * H, 20); S(4, H, u(100, 200) * H, 20); S(5, 0.3 * H, u(2.5, 3.5) * (0.3 * H), 20)
        S(6, 0.3 * H, 6e6, 100000); S(7, 0.3 * H, 3e6, 1000); S(8, 0.4 * H, 4e6, 100)
        S(9, 0.3 * H * 0.001, u(10, 100), 2)
    elif name == 'RuggedDesert':
        S(0, 0.1 * H, 2e6, 180000); S(1, 0.9 * H, u(120, 10000) * (0.9 * H), 100); S(2, H, u(1, 2) * H, 20)
        S(3, 0.3 * H, u(20, 240) * (0.3 * H), 20); S(4, H, u(1, 2) * H, 20)
        S(5, 0.02 * H, u(5, 75) * (0.2 * H), 10000); S(6, 0.2 * H, 1e6, 200); S(7, 0.35 * H, 1.5e6, 100)
        S(8, 0.2 * H, 3e6, 100); S(9, 0.0005 * H, u(1, 100), 100)
    elif name == 'WaterSolid':
        S(0, H, u(5e6, 1e8), 20); S(1, 0.3 * H, u(4, 20) * (0.3 * H), 20); S(2, H, u(200, 1000) * H, 20)
        S(3, 0.4 * H, 4e6, 20); S(4, 0.4 * H, 5e6, 20); S(5, 0.4 * H, 1.5e7, 50000)
    elif name in ('BarrenRock', 'Flat'):
        pass


def main():
    # Earth-sized, Earth-mass, volcanicity 0.5 (raw 0x80000000), metallicity
    # 0.75, life 0.25.
    body = Body(0x12345678, 1 << 32, 1 << 32, 0x80000000, 0xC0000000, 0x40000000)
    m = Model(body)
    print('// maxHeight, firstDraw')
    print('{%.17g, %.17g},' % (m.H, m.first))
    for name in ('tintMetal', 'tintMetalDark', 'tintGrey', 'tintLife'):
        c = m.sets[name]
        print('// %s[0], [7]' % name)
        for e in (c[0], c[7]):
            print('{%.17g, %.17g, %.17g},' % e)
    print('// next output after the 233 draws: %u' % Model(body).rng.int32())
    print('// height class: next output after its draws; then amplitude, frequency, octaves per set record')
    for name in ('Flat', 'BarrenRock', 'Asteroid', 'Asteroid2', 'HillsRivers', 'MountainsCraters',
                 'MountainsRidged', 'MountainsVolcano', 'RuggedLava', 'RuggedDesert', 'WaterSolid'):
        mm = Model(body)
        height_tables(mm, name)
        nxt = mm.rng.int32()
        recs = ', '.join('{%d, %.17g, %.17g, %d}' % (i, a, f, o) for i, (a, f, o) in sorted(mm.defs.items()))
        print('{"%s", %uu, {%s}},' % (name, nxt, recs))


if __name__ == '__main__':
    main()


def choice_seeds():
    """First outputs e of Random(seed): the list index of InstanceTerrain."""
    for seed in range(12):
        e = Pcg(seed).int32()
        print('seed %d: e = %u, e%%2 %d, e%%4 %d, e%%7 %d, e%%8 %d, e%%9 %d, e%%10 %d, e%%12 %d, e%%13 %d, e%%14 %d, e%%6 %d, e%%3 %d'
              % (seed, e, e % 2, e % 4, e % 7, e % 8, e % 9, e % 10, e % 12, e % 13, e % 14, e % 6, e % 3))
