#!/usr/bin/env python3
"""Reference model of the star-system values pinned in
StarSystemGeneration_test.cpp and GeneratorMath_test.cpp.

Written from the generation rules with exact integers for the 32.32 and 16.48
fixed-point arithmetic (sign and magnitude, truncating products and
quotients, an all-ones quotient for a zero divisor;
tests/core/fixed_model.py). The system's draws come from the independent
generator in tests/core/random_model.py, seeded with {record seed, sector x,
y, z, 0xABCD1234}; the sector record (name, stars, seed) from sector_model.py
beside this file. Covered: the stars of a system, the binary pair orbits, the
disc of a single star with its planets' orbits, and the classification of its
first planet.

    python3 tests/galaxy/star_system_model.py
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'core'))
from random_model import Random  # noqa: E402
from fixed_model import ONE, mul as fmul, div as fdiv, cube_root48  # noqa: E402
import sector_model  # noqa: E402


def frac(n, d):
    """fixed(n, d): (n << 32) / d, truncated towards zero."""
    q = abs(n << 32) // abs(d)
    return q if (n < 0) == (d < 0) else -q


def root(x):
    return math.isqrt(x << 32) if x > 0 else 0


def mulhi48(a, b):
    return fmul(a, b, 48)


def sfixed(rand):
    s = rand.int32() + rand.int32() + rand.int32()
    return fmul(s, 0xAAAAAAAA) - ONE


def nfixed(rand, n):
    x = rand.int32()
    for _ in range(max(n, 1) - 1):
        x = fmul(x, rand.int32())
    return x


GRAVPOINT, BROWN_DWARF, WHITE_DWARF, STAR_K = 0, 1, 2, 4
PLANET_GAS_GIANT, PLANET_ASTEROID, PLANET_TERRESTRIAL = 37, 38, 39

# mass, radius (hundredths), temperature ranges and metallicity by body type 0..36.
STARS = [
    (0, 0, 0, 0, 0, 0, 0x100000000, False), (2, 8, 10, 30, 1000, 2000, 0xE6666666, False),
    (20, 100, 1, 2, 4000, 40000, 0x80000000, False), (10, 47, 30, 60, 2000, 3500, 0xB3333333, False),
    (50, 78, 60, 100, 3500, 5000, 0x99999999, False), (80, 110, 80, 120, 5000, 6000, 0x80000000, False),
    (115, 170, 110, 150, 6000, 7500, 0x66666666, True), (180, 320, 120, 220, 7500, 10000, 0x4CCCCCCC, True),
    (200, 300, 120, 290, 10000, 30000, 0x33333333, True), (300, 400, 200, 310, 30000, 60000, 0x19999999, True),
    (60, 357, 2000, 5000, 2500, 3500, 0xCCCCCCCC, False), (125, 500, 1500, 3000, 3500, 5000, 0xA6666666, False),
    (200, 800, 1000, 2000, 5000, 6000, 0x8CCCCCCC, False), (250, 900, 800, 1500, 6000, 7500, 0x66666666, True),
    (400, 1000, 600, 1000, 7500, 10000, 0x4CCCCCCC, True), (500, 1000, 600, 1000, 10000, 30000, 0x33333333, True),
    (600, 1200, 600, 1000, 30000, 60000, 0x19999999, True),
    (1050, 5000, 7000, 15000, 2500, 3500, 0xE6666666, False),
    (1100, 5000, 5000, 9000, 3500, 5000, 0xB3333333, False),
    (1200, 5000, 4000, 8000, 5000, 6000, 0x99999999, False),
    (1500, 6000, 3500, 7000, 6000, 7500, 0x66666666, True), (2000, 8000, 3000, 6000, 7500, 10000, 0x4CCCCCCC, True),
    (3000, 9000, 2500, 5000, 10000, 30000, 0x33333333, True),
    (5000, 10000, 2000, 4000, 30000, 60000, 0x19999999, True),
    (5000, 15000, 20000, 40000, 2500, 3500, 0x100000000, False),
    (5000, 17000, 17000, 25000, 3500, 5000, 0xB3333333, False),
    (5000, 18000, 14000, 20000, 5000, 6000, 0x99999999, False),
    (5000, 19000, 12000, 17500, 6000, 7500, 0x66666666, True),
    (5000, 20000, 10000, 15000, 7500, 10000, 0x4CCCCCCC, True),
    (5000, 23000, 6000, 10000, 10000, 30000, 0x33333333, False),
    (10000, 30000, 4000, 7000, 30000, 60000, 0x19999999, True),
    (2000, 5000, 2500, 5000, 25000, 35000, 0x100000000, False),
    (2000, 7500, 2500, 5000, 35000, 45000, 0xCCCCCCCC, True),
    (2000, 10000, 2500, 5000, 45000, 60000, 0x99999999, True), (20, 2000, 0, 0, 10, 24, 0x100000000, False),
    (900000, 1000000, 100, 500, 1, 10, 0x100000000, False),
    (2000000, 5000000, 10000, 20000, 10, 24, 0x100000000, False),
]
assert len(STARS) == 37

K = 0x01310000  # the solar radius in AU
E = 0x30000  # the Earth's radius in AU
P = 0x3243F6A86  # pi
EARTHS_PER_SUN = 332998


class Body:
    def __init__(self, system, name, kind=GRAVPOINT, parent=None):
        self.index = len(system.bodies)
        system.bodies.append(self)
        self.name, self.type, self.parent, self.children = name, kind, parent, []
        self.seed = self.radius = self.mass = self.temp = 0
        self.aspect = ONE
        self.sma = self.ecc = self.orb_min = self.orb_max = self.phase = self.offset = 0
        self.incl = self.arg_peri = self.tilt = self.rotation = 0
        self.metallicity = self.volcanicity = self.oxidizing = self.density = 0

    def super_type(self):
        if self.type == GRAVPOINT:
            return 'NONE'
        if self.type <= 36:
            return 'STAR'
        return {PLANET_GAS_GIANT: 'GAS_GIANT'}.get(self.type, 'ROCKY_PLANET' if self.type <= 39 else 'STARPORT')

    def set_orbit_limits(self):
        if self.parent is None:
            self.orb_min = self.orb_max = 0
            return
        self.orb_min = self.sma - fmul(self.sma, self.ecc)
        self.orb_max = 2 * self.sma - self.orb_min


class System:
    def __init__(self, sx, sy, sz, index):
        density_map = sector_model.DensityMap(os.path.join(sector_model.REPO, 'data', 'galaxy_dense.bmp'))
        record = sector_model.sector(density_map, sx, sy, sz)[index]
        self.name, _, self.num_stars, self.star_types, _, seed = record
        self.sector = (sx, sy, sz)
        self.rand = Random([seed, sx & 0xFFFFFFFF, sy & 0xFFFFFFFF, sz & 0xFFFFFFFF, 0xABCD1234])
        self.bodies, self.stars = [], []


def fill_star(body, kind, rand):
    mass_lo, mass_hi, r_lo, r_hi, t_lo, t_hi, _, aspect = STARS[kind]
    body.type = kind
    body.seed = rand.int32()
    body.radius = frac(r_lo + rand.int32() % (r_hi - r_lo + 1), 100)
    if aspect:
        f = rand.int32()
        body.aspect = ONE + fmul(f, fmul(f, 0xCCCCCCCC))
    body.mass = frac(mass_lo + rand.int32() % (mass_hi - mass_lo + 1), 100)
    body.temp = t_lo + rand.int32() % (t_hi - t_lo + 1)


def fill_star_lighter_than(body, kind, max_mass, rand):
    for _ in range(16):
        fill_star(body, kind, rand)
        if body.mass <= max_mass:
            break


def pair_orbit(a, b, min_dist, rand):
    m = a.mass + b.mass
    qa, qb = fdiv(b.mass, m), fdiv(a.mass, m)
    e = nfixed(rand, 3)
    k = 1
    while True:
        j, r2 = rand.int32() % 3, rand.int32()
        amount = (r2 % 100 + 1, r2 % 991 + 10, r2 % 9901 + 100)[j]
        s = frac(amount, 100) * k
        k *= 2
        if s - fmul(s, e) >= min_dist:
            break
    a.sma, b.sma = fmul(s, qa), fmul(s, qb)
    a.ecc = b.ecc = e
    rand.int32()  # the angle of the pair's orientation
    b.phase += P
    if b.phase > 2 * P:
        b.phase -= 2 * P
    orb_min = s - fmul(s, e)
    a.orb_min = b.orb_min = orb_min
    a.orb_max = b.orb_max = s * 2 - orb_min


def make_stars(system):
    rand, n, t, name = system.rand, system.num_stars, system.star_types, system.name
    if n == 1:
        star = Body(system, name)
        fill_star(star, t[0], rand)
        system.root, system.stars = star, [star]
        return
    ab = Body(system, name + ' A,B')
    a = Body(system, name + ' A', parent=ab)
    fill_star(a, t[0], rand)
    b = Body(system, name + ' B', parent=ab)
    fill_star_lighter_than(b, t[1], a.mass, rand)
    ab.mass = b.mass + a.mass
    ab.children = [a, b]
    system.root, system.stars = ab, [a, b]
    d_ab = fmul(fmul(frac(12, 10), b.radius) + fmul(frac(12, 10), a.radius), K)
    while True:
        pair_orbit(a, b, d_ab, rand)
        if n < 3 or a.orb_max <= 100 * ONE:
            break
    if n == 2:
        return
    assert n == 3, 'four stars are not modelled'
    c = Body(system, name + ' C')
    fill_star_lighter_than(c, t[2], a.mass, rand)
    r = Body(system, name)
    r.mass = c.mass + ab.mass
    ab.parent = c.parent = r
    system.root = r
    pair_orbit(ab, c, (c.orb_max + a.orb_max) * 4, rand)
    r.children = [ab, c]
    system.stars.append(c)


# The disc and its planets.

def disc_mass_integral(a, b, c):
    b = min(b, c)
    k = fdiv(2 * ONE, 3 * c)

    def f(x):
        return fmul(fmul(x, x), ONE - fmul(k, x))
    return f(b) - f(a)


def proto_disc(system, disc_rand, primary):
    assert primary.super_type() == 'STAR', 'only star discs are modelled'
    if primary.type == BROWN_DWARF:
        inner = fmul(primary.radius * 100, K)
    elif primary.type == WHITE_DWARF:
        inner = fmul(primary.radius * 1000, K)
    else:
        inner = fmul(primary.radius * 4, K)
    if primary.type == WHITE_DWARF:
        x = fmul(100 * ONE, nfixed(disc_rand, 2))
        outer = fmul(x, root(fmul(8 * ONE, disc_rand.int32()) + ONE // 2))
    else:
        outer = fmul(abs(sfixed(disc_rand)) * 100, root(primary.mass))
    w = max(outer, inner + 0x28F5C28)
    integral = disc_mass_integral(inner, w, w)
    density = fdiv(fmul(primary.mass * EARTHS_PER_SUN, 0x28F5C28), integral)
    q = fdiv(primary.radius, primary.mass)
    density = fmul(density, q if q <= ONE else ONE)
    if primary.parent is not None:
        outer = min(outer, fmul(primary.orb_min, 0x19999999))
    if len(system.stars) > 2:
        outer = min(outer, fmul(0x0CCCCCCC, system.root.children[0].orb_min))
    return density, inner, outer


def try_planet(system, rand, primary, pos, outer, density):
    spread = fmul(pos, 0x80000000)
    if primary.super_type() == 'STAR':
        h = ONE - fdiv(pos, outer)
        spread += fmul(fmul(h, h), pos)
    ap = fmul(spread, abs(sfixed(rand))) + pos
    if ap > outer:
        return None
    h = ONE - fdiv(ap, outer)
    e = fmul(nfixed(rand, 3), ONE - fmul(h, h))
    a = fdiv(ap, ONE - e)
    apo = a * 2 - ap
    if apo > outer:
        return None
    w = fmul(fmul(0x159999999, apo) - pos, fmul(ONE - e, ONE - e))
    integral = disc_mass_integral(pos, pos + w, outer)
    t = fmul(outer, 0x55555555)
    r1 = min(fdiv(a, t), ONE)
    r2 = fdiv(max(a - t, 0), outer - t)
    g = ONE - fmul(r2, r2)
    s = fmul(0x80000000, sfixed(rand)) + 0x80000000
    mass = fmul(fmul(fmul(fmul(s, r1), g), integral), density)
    if mass < 0:
        mass = (1 << 63) - 1
    body = Body(system, '', PLANET_TERRESTRIAL, primary)
    body.sma, body.ecc = a, e
    body.tilt = fmul(0xA30EACD7, nfixed(rand, 2))
    body.seed = rand.int32()
    body.mass = mass
    body.rotation = frac(rand.int32() % 200 + 1, 24)
    body.offset = fmul(rand.int32() * 2, P)
    f = rand.int32()
    body.incl = fmul(fmul(fmul(fmul(f, 0xAA7EF9DB), abs(sfixed(rand))), P), 0x80000000)
    body.arg_peri = fmul(sfixed(rand), P)
    if rand.int32() < 0x0CCCCCCC:
        body.incl = P - body.incl
    body.phase = fmul(rand.int32() * 2, P)
    body.set_orbit_limits()
    return body


def form_planets(system, primary):
    """The disc loop of a star; the planets are created but not yet named."""
    rand = system.rand
    sx, sy, sz = system.sector
    disc_rand = Random([0xF5123A90, primary.seed, sx & 0xFFFFFFFF, sy & 0xFFFFFFFF, sz & 0xFFFFFFFF, 0xABCD1234])
    density, inner, outer = proto_disc(system, disc_rand, primary)
    if outer < inner or density <= 0:
        return
    clearance = fmul(primary.radius * 10, K)
    x = fmul(nfixed(rand, 5), outer)
    y = sfixed(rand)
    pos = fmul(clearance, fmul(5 * ONE // 2, y) + 3 * ONE) + x + inner
    tries = 0
    while pos < outer:
        if tries == 30:
            break
        tries += 1
        p = try_planet(system, rand, primary, pos, outer, density)
        if p is None:
            continue
        primary.children.append(p)
        pos = fmul(p.orb_max, fmul(fmul(rand.int32(), rand.int32()), rand.int32()) + frac(12, 10))


def stellar_flux(r, t, d):
    x = fmul(frac(t, 1), 743331)
    y = fmul(fmul(fmul(x, x), x), x)
    return fdiv(fmul(fmul(y, r), r), fmul(d, d))


def equilibrium_temperature(system, star, dist, albedo, greenhouse):
    flux = stellar_flux(star.radius, star.temp, dist)
    d = 0
    for other in system.stars:
        assert other is star, 'only single stars are modelled'
        flux += stellar_flux(star.radius, star.temp, d)
    q = fdiv(fmul(flux, ONE - albedo), ONE - greenhouse)
    if q < 0:
        return 0
    t2 = math.sqrt(int(math.sqrt(float(q))))
    low = int(t2) & 0xFFFFFFFF
    low = low - (1 << 32) if low >= 1 << 31 else low
    return (low * 279) >> 8


def classify_terrestrial_start(system, body):
    """Steps 1 to 8.5 of the classification of a planet of a single star."""
    rand = system.rand
    star = body.parent
    dist = (body.orb_min + body.orb_max) >> 1
    body.temp = equilibrium_temperature(system, star, dist, 0, 0)
    m = body.mass
    if m <= ONE:
        y = mulhi48(m << 16, 0x010375C28F5C28F5)
        body.radius = mulhi48(cube_root48(y), 0x2822BBECAAB8) >> 16
    else:
        md = m * 2.0 ** -32
        r = math.pow(md, 0.5) if m < 200 * ONE else (1.0 / math.pow(md, 0.0886)) * 22.6
        body.radius = int(r * 2.0 ** 32)
    u = rand.int32()
    body.radius = max(int((1.2 - (u * 2.0 ** -32) * 0.4) * (body.radius * 2.0 ** -32) * 2.0 ** 32), 0x680680)
    body.metallicity = fmul(STARS[star.type][6], rand.int32())
    body.volcanicity = fmul(ONE if m >= ONE else m, rand.int32())
    body.oxidizing = rand.int32()
    assert 0x5761A <= m <= 6 * ONE, 'only terrestrial planets are modelled'
    body.type = PLANET_TERRESTRIAL
    amount = fmul(2 * ONE, rand.int32())
    if rand.int32() % 3 != 0:
        amount = fmul(amount, m)
    if m < rand.int32():
        amount = 0
    t = body.temp
    if t < 196:
        albedo, g = 0xD5555555, 0
    elif t < 274:
        albedo, g = ONE // 2, fmul(amount, 0x55555555)
    else:
        albedo, g = 0, fmul(amount, 0x55555555) + fmul(amount, 0x33333333)
        if t > 373:
            g += fmul(amount, 0x55555555)
    if g > 0xB3333333:
        q = fmul(g, g)
        g = fdiv(fmul(q, q), fmul(q, q) + 0x1A574107)
    body.temp = equilibrium_temperature(system, star, dist, albedo, g)
    tf = frac(body.temp, 1)
    gas = fdiv(tf, tf + 100 * ONE)
    body.density = fmul(gas, amount)


def surface_port(seed, keys):
    rand = Random(seed)
    lon, lat = rand.int32(), sfixed(rand)
    i = comparisons = 0
    while i < len(keys) and comparisons < 128:
        comparisons += 1
        if abs(lat - keys[i]) < 0x0CCCCCCC:
            lon, lat = rand.int32(), sfixed(rand)
            i = 1
        else:
            i += 1
    keys.append(int(lat * 2.0 ** -32))
    return fmul(fmul(lat, P), 0x80000000), fmul(fmul(lon, P), 2 * ONE)


def main():
    print('GeneratorMath: SFixed of Random(1) %d' % sfixed(Random(1)))
    print('  square roots', [(x, root(x)) for x in (4 * ONE, 2 * ONE, ONE // 2, 0, -ONE)])
    lone = System.__new__(System)  # a system of one G star and nothing else
    lone.bodies = []
    star = Body(lone, 'star', 5)
    lone.stars = [star]
    print('  equilibrium temperatures')
    for radius, temp, dist, albedo, greenhouse in ((ONE, 5778, ONE, 0, 0), (ONE, 5778, 2 * ONE, 0, 0),
                                                   (ONE // 2, 3000, ONE // 10, 0x80000000, 0x55555555),
                                                   (3 * ONE, 10000, 40 * ONE, 0xD5555555, 0)):
        star.radius, star.temp = radius, temp
        print('   ', equilibrium_temperature(lone, star, dist, albedo, greenhouse))
    print('  surface ports (seed, keys -> latitude, longitude)')
    for seed, keys in ((12345, []), (7, []), (7, [0])):
        print('    %d %s -> %s' % (seed, keys, surface_port(seed, list(keys))))

    for path in ((10, 2, 0, 0), (10, 2, 1, 1)):
        system = System(*path)
        make_stars(system)
        print('system %s: %s' % (path, system.name))
        for s in system.stars:
            print('  star body %d: seed %d radius %d aspect %d mass %d temp %d' % (
                s.index, s.seed, s.radius, s.aspect, s.mass, s.temp))
        if len(system.stars) == 3:
            ab, a, b, c = system.bodies[0], system.bodies[1], system.bodies[2], system.bodies[3]
            print('  A sma %d, B sma %d, A e %d, A orbMin %d, B orbMax %d' % (a.sma, b.sma, a.ecc, a.orb_min,
                                                                              b.orb_max))
            print('  AB sma %d, C sma %d, C e %d, AB orbMin %d, C orbMax %d' % (ab.sma, c.sma, c.ecc, ab.orb_min,
                                                                                c.orb_max))
            print('  A phase %d, B phase %#x' % (a.phase, b.phase))
        if len(system.stars) == 1:
            form_planets(system, system.stars[0])
            planets = system.stars[0].children
            print('  planets: %d; bodies 2 and 3 seeds %d %d' % (len(planets), system.bodies[2].seed,
                                                                  system.bodies[3].seed))
            p = planets[0]
            classify_terrestrial_start(system, p)
            for field in ('seed', 'sma', 'ecc', 'mass', 'offset', 'incl', 'arg_peri', 'phase', 'type', 'temp',
                          'radius', 'metallicity', 'volcanicity', 'oxidizing', 'density'):
                print('  planet a %s %d' % (field, getattr(p, field)))


if __name__ == '__main__':
    main()
