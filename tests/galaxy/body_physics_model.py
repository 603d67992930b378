#!/usr/bin/env python3
"""Reference model of the physical values pinned in SystemBody_test.cpp: a
body of one Earth mass and one Earth radius (6378135 m, 5.9742e24 kg), with
G = 6.67428e-11. The star colours of that test are not modelled here: they
need the published CIE 1931 colour-matching table, which is not at hand.

    python3 tests/galaxy/body_physics_model.py
"""

import math

G = 6.67428e-11
EARTH_RADIUS, EARTH_MASS = 6378135.0, 5.9742e24


def main():
    r, m = EARTH_RADIUS, EARTH_MASS
    g = G * m / (r * r)
    print('surface gravity %r m/s^2' % g)
    print('escape velocity %r m/s' % math.sqrt(2 * g * r))
    print('mean density %r kg/m^3' % (m / (r ** 3 * 4.1887902047863905)))
    print('a star of one solar radius and aspect ratio 2: %r m' % (1 / 2 * 6.955e8))


if __name__ == '__main__':
    main()
