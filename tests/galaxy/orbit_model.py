#!/usr/bin/env python3
"""Reference model of the Kepler solutions pinned in Orbit_test.cpp.

Independent of the solver under test: an elliptic orbit's eccentric anomaly
comes from Newton's method run to machine precision, a hyperbolic orbit's
from bisection on M = H - e sinh H. Where the solver's ten Newton steps (with
their stop at a step below 1e-4) do not settle, the solver falls back to 14
bisection steps between M - 1.1 and M + 1.1; the model replays that fallback
for those rows, since its midpoint is the specified result there.

    python3 tests/galaxy/orbit_model.py
"""

import math


def eccentric_anomaly(M, e):
    E = M if e < 0.8 else math.pi * (1 if M >= 0 else -1)
    for _ in range(100):
        step = (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
        E -= step
        if abs(step) < 1e-15:
            break
    return E


def newton_settles(M, e):
    """Whether the solver's ten Newton steps from E = M settle."""
    E = M
    for _ in range(10):
        step = (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
        E -= step
        if abs(step) < 1e-4:
            return True
    return False


def fallback_bisection(M, e):
    def f(x):
        return x - e * math.sin(x) - M
    lo, hi = M - 1.1, M + 1.1
    flo = f(lo)
    mid = lo
    for _ in range(14):
        mid = (hi + lo) * 0.5
        if f(mid) * flo < 0:
            hi = mid
        else:
            lo, flo = mid, f(mid)
    return mid


def hyperbolic_anomaly(M, e):
    def g(H):
        return H - e * math.sinh(H) - M  # decreasing in H for e > 1
    lo, hi = -50.0, 50.0
    for _ in range(200):
        mid = (lo + hi) * 0.5
        if g(mid) > 0:
            lo = mid
        else:
            hi = mid
    return (lo + hi) * 0.5


def solve(M, e):
    """cos and sin of the true anomaly, and r / a."""
    if e < 1:
        E = eccentric_anomaly(M, e) if newton_settles(M, e) else fallback_bisection(M, e)
        d = 1 - e * math.cos(E)
        return (math.cos(E) - e) / d, math.sqrt(1 - e * e) * math.sin(E) / d, d
    H = hyperbolic_anomaly(M, e)
    s, C = math.sinh(H), math.cosh(H)
    return (C - e) / (1 - e * C), math.sqrt(e * e - 1) * s / (e * C - 1), e * C - 1


def main():
    print('M, e -> cos(true), sin(true), r / a')
    for M, e in ((0.0, 0.0), (1.0, 0.0), (0.5, 0.3), (2.0, 0.6), (-1.2, 0.8), (3.0, 0.95), (0.0, 1.5),
                 (-2.0, 1.5), (3.0, 2.5), (-0.5, 1.1), (0.1, 0.9999), (0.01, 0.999), (0.1, 0.99)):
        print('  {%s, %s, %.12f, %.12f, %.12f}%s' % ((M, e) + tuple(x + 0.0 for x in solve(M, e)) + (
            '' if e >= 1 or newton_settles(M, e) else '  (fallback)',)))
    G, a, sun = 6.67428e-11, 1.49598e11, 1.98892e30
    print('period of a circular orbit of 1 AU around the Sun: %.3f s' % (2 * math.pi * math.sqrt(a ** 3 / (G * sun))))


if __name__ == '__main__':
    main()
