#!/usr/bin/env python3
"""Reference model of the density map and the random sectors pinned in
DensityMapGalaxy_test.cpp and SectorGeneration_test.cpp.

Written from the generation rules, not from our code: the density image is
read with a small BMP reader of its own and sampled bilinearly with every
step rounded to single precision; a sector's draws come from the independent
generator in tests/core/random_model.py, seeded with {x, y, z, 0xABCD1234},
in the order the rules give (count, stars, position, explored, primary,
companions, giant replacement, name, seed). The default exploration settings
(90, 65, 40) apply, and none of the pinned sectors holds a custom system or a
faction's home.

    python3 tests/galaxy/sector_model.py
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'core'))
from random_model import Random  # noqa: E402
from name_model import system_name  # noqa: E402

REPO = os.path.join(HERE, '..', '..')


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def read_grey_bmp(path):
    """An 8-bit BMP as (width, height, rows top first); the palette is ignored."""
    data = open(path, 'rb').read()
    assert data[:2] == b'BM'
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height, _, bpp, compression = struct.unpack_from('<iiHHI', data, 18)
    assert bpp == 8 and compression == 0
    stride = (width + 3) & ~3
    rows = [data[offset + r * stride: offset + r * stride + width] for r in range(abs(height))]
    if height > 0:
        rows.reverse()  # stored bottom row first
    return width, abs(height), rows


class DensityMap:
    def __init__(self, path, radius=50000.0, off_x=25000.0, off_y=0.0):
        self.width, self.height, self.rows = read_grey_bmp(path)
        self.radius, self.off_x, self.off_y = f32(radius), f32(off_x), f32(off_y)

    def sample(self, x, y):
        i = min(max(math.floor(x), 0), self.width - 1)
        j = min(max(math.floor(y), 0), self.height - 1)
        return f32(self.rows[j][i] * f32(1 / 256))

    def density(self, sx, sy, sz):
        px = f32(f32(f32(f32(f32(f32(sx * 8.0) + self.off_x) / self.radius) + 1) * 0.5) * (self.width - 1))
        py = f32(f32(f32(f32(f32(self.off_y - f32(sy * 8.0)) / self.radius) + 1) * 0.5) * (self.height - 1))
        fx, fy = math.fmod(px, 1.0), math.fmod(py, 1.0)
        px1, py1 = f32(px + 1), f32(py + 1)
        top = f32(f32(self.sample(px, py) * f32(1 - fx)) + f32(fx * self.sample(px1, py)))
        bottom = f32(f32(self.sample(px, py1) * f32(1 - fx)) + f32(fx * self.sample(px1, py1)))
        v = f32(f32(top * f32(1 - fy)) + f32(bottom * fy))
        t = max(f32(3.5 - f32(v * 2.5)), 1.0)
        z = f32(min(abs(sz), 256) * f32(1 / 256))
        k = min(max(f32(t * z), 0.0), 1.0)
        return int(f32(f32(f32(1 - k) * v) * 256))


# Body types by value.
(BROWN_DWARF, WHITE_DWARF, STAR_M, STAR_K, STAR_G, STAR_F, STAR_A, STAR_B, STAR_O, STAR_M_GIANT, STAR_K_GIANT,
 STAR_G_GIANT, STAR_F_GIANT, STAR_A_GIANT, STAR_B_GIANT, STAR_O_GIANT, STAR_M_SUPER_GIANT, STAR_K_SUPER_GIANT,
 STAR_G_SUPER_GIANT, STAR_F_SUPER_GIANT, STAR_A_SUPER_GIANT, STAR_B_SUPER_GIANT, STAR_O_SUPER_GIANT,
 STAR_M_HYPER_GIANT, STAR_K_HYPER_GIANT, STAR_G_HYPER_GIANT, STAR_F_HYPER_GIANT, STAR_A_HYPER_GIANT,
 STAR_B_HYPER_GIANT, STAR_O_HYPER_GIANT, STAR_M_WF, STAR_B_WF, STAR_O_WF, STAR_S_BH, STAR_IM_BH) = range(1, 36)
TYPE_NAMES = {v: k for k, v in globals().items() if isinstance(v, int) and k.isupper() and
              (k.startswith('STAR_') or k.endswith('_DWARF'))}

OUTER = [(1, STAR_IM_BH), (3, STAR_S_BH), (5, STAR_O_WF), (8, STAR_B_WF), (12, STAR_M_WF),
         (15, STAR_K_HYPER_GIANT), (18, STAR_G_HYPER_GIANT), (23, STAR_O_HYPER_GIANT), (28, STAR_A_HYPER_GIANT),
         (33, STAR_F_HYPER_GIANT), (41, STAR_B_HYPER_GIANT), (48, STAR_M_HYPER_GIANT), (58, STAR_K_SUPER_GIANT),
         (68, STAR_G_SUPER_GIANT), (78, STAR_O_SUPER_GIANT), (88, STAR_A_SUPER_GIANT), (98, STAR_F_SUPER_GIANT),
         (108, STAR_B_SUPER_GIANT), (158, STAR_M_SUPER_GIANT), (208, STAR_K_GIANT), (250, STAR_G_GIANT),
         (300, STAR_O_GIANT), (350, STAR_A_GIANT), (400, STAR_F_GIANT), (500, STAR_B_GIANT), (700, STAR_M_GIANT),
         (800, STAR_O), (2000, STAR_B), (8000, STAR_A), (37300, STAR_F), (113300, STAR_G), (234300, STAR_K),
         (250000, WHITE_DWARF), (900000, STAR_M)]
CORE = [(100, STAR_O), (1300, STAR_B), (7300, STAR_A), (37300, STAR_F), (113300, STAR_G), (234300, STAR_K),
        (250000, WHITE_DWARF), (900000, STAR_M)]


def primary(j, core):
    for bound, kind in (CORE if core else OUTER):
        if j < bound:
            return kind
    return BROWN_DWARF


def giant(r):
    for low, kind in ((999, STAR_B_HYPER_GIANT), (998, STAR_O_HYPER_GIANT), (997, STAR_K_HYPER_GIANT),
                      (995, STAR_B_SUPER_GIANT), (993, STAR_O_SUPER_GIANT), (990, STAR_K_SUPER_GIANT),
                      (985, STAR_B_GIANT), (980, STAR_O_GIANT), (975, STAR_K_GIANT), (950, STAR_M_HYPER_GIANT),
                      (875, STAR_M_SUPER_GIANT)):
        if r >= low:
            return kind
    return STAR_M_GIANT


def name_divisor(kind, dist):
    if kind in (BROWN_DWARF, WHITE_DWARF, STAR_M) or kind >= STAR_M_WF:
        return dist * 16 + 100
    table = {STAR_K: dist * 8 + 100, STAR_G: dist * 4 + 100, STAR_F: dist * 2 + 100, STAR_A: dist + 100,
             STAR_B: 100, STAR_O: 100, STAR_M_GIANT: dist, STAR_K_GIANT: dist, STAR_G_GIANT: int(dist * 0.5),
             STAR_F_GIANT: int(dist * 0.4), STAR_A_GIANT: int(dist * 0.2), STAR_B_GIANT: 50, STAR_O_GIANT: 50,
             STAR_M_SUPER_GIANT: 20, STAR_B_SUPER_GIANT: 10, STAR_O_SUPER_GIANT: 10}
    if kind in table:
        return table[kind]
    if STAR_K_SUPER_GIANT <= kind <= STAR_A_SUPER_GIANT:
        return 15
    return 1  # hyper giants


def wrap32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= 1 << 31 else x


def sector(density_map, sx, sy, sz, explored_max=90, explored_min=65, explored_mix=40):
    if all(-4 <= c <= 3 for c in (sx, sy, sz)):
        return []  # the hand-made core
    rand = Random([sx & 0xFFFFFFFF, sy & 0xFFFFFFFF, sz & 0xFFFFFFFF, 0xABCD1234])
    d2 = wrap32(sx * sx + sy * sy + sz * sz + 1)
    dxy2 = wrap32(sx * sx + sy * sy + 1)
    u = rand.int32()
    count = (density_map.density(sx, sy, sz) * (u % 17 + 4)) >> 8
    systems = []
    for _ in range(count):
        r = rand.int32() % 15
        num_stars = 4 if r == 0 else 3 if r <= 2 else 2 if r <= 6 else 1
        pos = [f32(rand.int32() * 2.0 ** -32 * 8) for _ in range(3)]
        if d2 <= explored_min ** 2:
            explored = True
        elif d2 <= explored_max ** 2:
            explored = rand.int32() % d2 <= explored_mix ** 2
        else:
            explored = False
        core = dxy2 <= 100
        stars = [primary(rand.int32() % 1000000, core), 0, 0, 0]
        k = stars[0]
        if num_stars > 1:
            stars[1] = rand.int32() % k + 1
        if num_stars > 2:
            stars[2] = rand.int32() % k + 1
            stars[3] = rand.int32() % stars[2] + 1
        if k <= STAR_A and rand.int32() % 10 == 0:
            if core:
                stars[0] = STAR_M if dxy2 <= 25 else STAR_M_GIANT
            else:
                stars[0] = giant(rand.int32() % 1000)
        dist = max(abs(sx), abs(sy), abs(sz))
        c = rand.int32() % name_divisor(stars[0], dist)
        if c < 500:
            name = system_name(rand)
        else:
            u = rand.int32()
            if c < 800:
                name = 'MJBN %d%+d%+d' % (u % 990 + 10, sx, sy)
            elif c < 1200:
                name = 'SC %d%+d%+d' % (u % 9000 + 1000, sx, sy)
            else:
                name = 'DSC %d%+d%+d' % (u % 9000 + 1000, sx, sy)
        seed = rand.int32()
        systems.append((name, pos, num_stars, stars[:num_stars], explored, seed))
    return systems


def main():
    shipped = DensityMap(os.path.join(REPO, 'data', 'galaxy_dense.bmp'))
    pixels = DensityMap(os.path.join(HERE, 'data', 'palette3x2.bmp'), 8.0, 0.0, 0.0)
    print('density of the 3x2 fixture (radius 8, no offset)')
    for s in [(-1, 1, 0), (0, 1, 0), (1, 1, 0), (-1, -1, 0), (0, -1, 0), (1, -1, 0), (0, 0, 0), (5, 5, 0),
              (-9, -9, 0), (1, 1, 128), (1, 1, -128), (0, 1, 64), (1, 1, 255), (1, 1, 256)]:
        print('  {%d, %d, %d, %d}' % (s + (pixels.density(*s),)))
    print('density of data/galaxy_dense.bmp')
    for s in [(0, 0, 0), (-3125, 0, 0), (5, -7, 0), (1000, -1000, 10), (-4000, 2500, -30), (0, 0, 100),
              (0, 0, -100), (0, 0, 256), (100000, 0, 0), (37, -55, 200), (-2 ** 31, 2 ** 31 - 1, 0)]:
        print('  {%d, %d, %d, %d}' % (s + (shipped.density(*s),)))
    for s in [(4, 0, 0), (-3, 12, 5), (100, 50, 20), (-3125, 0, 0), (-1000, 300, -40), (70, 10, 0),
              (-60, -40, 2)]:
        print('sector %d,%d,%d' % s)
        for name, pos, n, stars, explored, seed in sector(shipped, *s):
            print('  {"%s", {%.9gf, %.9gf, %.9gf}, %d, {%s}, %s, 0x%08xu}' % (
                name, pos[0], pos[1], pos[2], n, ', '.join('BT::' + TYPE_NAMES[t] for t in stars),
                'eEXPLORED_AT_START' if explored else 'eUNEXPLORED', seed))


if __name__ == '__main__':
    main()
