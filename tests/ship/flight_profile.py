#!/usr/bin/env python3
"""Flight profiles by numerical integration, independent of the closed forms.

Each burn is integrated with speed as the free variable (RK4):
    dt/dv = 1/a,  dx/dv = v/a,  dm/dv = -m/ve,   a = min(F/m, aMax)
(braking uses k*F and k*aMax). With a coast, the peak speed leaves half of
the fuel's delta-v for braking; without one it is found by bisection so that
the two burns cover the distance. States at a time are integrated in time.
Prints the table pasted into FlightProfile_test.cpp.
"""
import math

N = 20000


def burn(ve, m, F, amax, v_from, v_to, decel):
    """Integrates a burn between two speeds: (time, distance, end mass).

    The RK4 stages are written out per component (the tuple forms ran the
    bisection for half a minute); the arithmetic is the same, term by term.
    """
    sgn = -1 if decel else 1
    h = abs(v_to - v_from) / N
    h2, h6 = h / 2, h / 6
    t, x, mm = 0.0, 0.0, m
    v = v_from
    for _ in range(N):
        a = min(F / mm, amax)
        k1t, k1x, k1m = 1 / a, v / a, -mm / ve
        vm = v + sgn * h / 2
        m2 = mm + h2 * k1m
        a = min(F / m2, amax)
        k2t, k2x, k2m = 1 / a, vm / a, -m2 / ve
        m3 = mm + h2 * k2m
        a = min(F / m3, amax)
        k3t, k3x, k3m = 1 / a, vm / a, -m3 / ve
        m4 = mm + h * k3m
        a = min(F / m4, amax)
        k4t, k4x, k4m = 1 / a, (v + sgn * h) / a, -m4 / ve
        t = t + h6 * (k1t + 2 * k2t + 2 * k3t + k4t)
        x = x + h6 * (k1x + 2 * k2x + 2 * k3x + k4x)
        mm = mm + h6 * (k1m + 2 * k2m + 2 * k3m + k4m)
        v += sgn * h
    return (t, x, mm)


def state_in_time(ve, m, F, amax, v0, t, decel):
    """Speed, distance and mass after t seconds of a burn (RK4 in time)."""
    n = 20000
    h = t / n
    y = (0.0, v0, m)
    sgn = -1 if decel else 1
    def f(yy):
        x, v, mm = yy
        a = min(F / mm, amax)
        return (v, sgn * a, -mm * a / ve)
    for _ in range(n):
        k1 = f(y)
        k2 = f(tuple(y[i] + h / 2 * k1[i] for i in range(3)))
        k3 = f(tuple(y[i] + h / 2 * k2[i] for i in range(3)))
        k4 = f(tuple(y[i] + h * k3[i] for i in range(3)))
        y = tuple(y[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]) for i in range(3))
    return y


def profile(d, v0, ve, F, amax, m, fuel, k):
    vhalf = (ve * math.log(m / (m - fuel)) + v0) / 2

    def legs(vp):
        ta, da, m1 = burn(ve, m, F, amax, v0, vp, False)
        td, dd, m2 = burn(ve, m1, k * F, k * amax, vp, 0.0, True)
        return ta, da, m1, td, dd

    ta, da, m1, td, dd = legs(vhalf)
    vp = vhalf
    if da + dd > d:
        lo, hi = v0, vhalf
        for _ in range(60):
            mid = (lo + hi) / 2
            a = legs(mid)
            if a[1] + a[4] > d:
                hi = mid
            else:
                lo = mid
        vp = (lo + hi) / 2
        ta, da, m1, td, dd = legs(vp)
    total = (d - da - dd) / vp + ta + td
    return dict(vp=vp, ta=ta, da=da, m1=m1, td=td, dd=dd, total=total)


def state(c, p, t):
    d, v0, ve, F, amax, m, fuel, k = c
    if t < p['ta']:
        x, v, mm = state_in_time(ve, m, F, amax, v0, t, False)
        return (x, v, fuel - (m - mm), 1)
    if t < p['total'] - p['td']:
        return ((t - p['ta']) * p['vp'] + p['da'], p['vp'], fuel - (m - p['m1']), 0)
    tb = t - (p['total'] - p['td'])
    x, v, mm = state_in_time(ve, p['m1'], k * F, k * amax, p['vp'], tb, True)
    return (x + d - p['dd'], v, fuel - (m - mm), -1)


CASES = [
    ("uncapped long", (1e9, 0.0, 20000.0, 1e6, 60.0, 30000.0, 8000.0, 0.85)),
    ("capped long", (1e9, 0.0, 20000.0, 1e6, 40.0, 30000.0, 8000.0, 0.85)),
    ("capped short", (2e5, 0.0, 20000.0, 1e6, 40.0, 30000.0, 8000.0, 0.85)),
    ("light long", (1e9, 0.0, 20000.0, 1e6, 60.0, 10000.0, 2000.0, 0.85)),
    ("light short", (5e4, 0.0, 20000.0, 1e6, 60.0, 10000.0, 2000.0, 0.85)),
    ("moving start", (5e8, 500.0, 20000.0, 1e6, 60.0, 30000.0, 8000.0, 0.85)),
]

for name, c in CASES:
    p = profile(*c)
    print('{"%s", {%s},' % (name, ", ".join(repr(x) for x in c)))
    print("  %r, %r, %r, %r, %r, %r," % (p['vp'], p['ta'], p['da'], p['td'], p['dd'], p['total']))
    rows = []
    for f in (0.25, 0.5, 0.9):
        t = f * p['total']
        x, v, fl, ph = state(c, p, t)
        rows.append("{%r, %r, %r, %r, %d}" % (t, x, v, fl, ph))
    print("  {" + ", ".join(rows) + "}},")
