#!/usr/bin/env python3
"""Reference velocities of mining containers, computed independently of the
engine: run it and paste its output into Projectile_test.cpp.

Three 32-bit draws u1, u2, u3 become r = u / 2^32; the container leaves at
(100 + 100 r3) m/s along pos / |pos| turned by r2 - 0.5 radians about the
axis (r1, 1 - r1, 0), not normalised, by Rodrigues' formula
    v cos a + (k x v) sin a + k (k . v) (1 - cos a).
"""
import math

CASES = [
    # (pos, (u1, u2, u3))
    ((0.0, 0.0, 1000.0), (0, 0, 0)),
    ((3.0, 4.0, 0.0), (2147483648, 2147483648, 4294967295)),
    ((-200.0, 50.0, 125.0), (1000000000, 3000000000, 123456789)),
    ((1.0e7, -2.5e6, 4.0e6), (4294967295, 1, 2863311530)),
]


def velocity(pos, draws):
    r1, r2, r3 = (u / 4294967296.0 for u in draws)
    n = math.sqrt(sum(c * c for c in pos))
    v = [c / n for c in pos]
    k = [r1, 1.0 - r1, 0.0]
    a = r2 - 0.5
    kxv = [k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]]
    kdv = sum(k[i] * v[i] for i in range(3))
    speed = 100.0 + 100.0 * r3
    return [speed * (v[i] * math.cos(a) + kxv[i] * math.sin(a) + k[i] * kdv * (1.0 - math.cos(a)))
            for i in range(3)]


for pos, draws in CASES:
    v = velocity(pos, draws)
    print("    {{{%r, %r, %r}, {%du, %du, %du}, {%.17g, %.17g, %.17g}}}," % (pos + draws + tuple(v)))
