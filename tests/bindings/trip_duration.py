#!/usr/bin/env python3
"""Trip times from rest for Ship:GetDurationForDistance, worked out without
the engine's flight profile: the rocket equation integrated numerically.

A ship of mass m (kg) accelerates with thrust F at exhaust velocity ve
(mass flow F / ve) up to a peak speed, then brakes with 0.85 F from the mass
it has left, stopping at the distance. No coasting: the fuel allowed (80 %
of the tank) is far more than these short trips burn, and the acceleration
cap is never reached. The peak speed is found by bisection."""
import math

def burn(m, F, ve, dv, steps=20000):
    """Time and distance of a burn changing the speed by dv from 0."""
    t = ve * m / F * (1 - math.exp(-dv / ve))  # mass m - F t / ve when done
    dt, x = t / steps, 0.0
    for i in range(steps):  # midpoint rule on v(t) = ve ln(m / (m - F t / ve))
        tm = (i + 0.5) * dt
        x += ve * math.log(m / (m - F * tm / ve)) * dt
    return t, x

def trip(d, m, F, ve, k=0.85):
    lo, hi = 0.0, 1e4
    for _ in range(60):
        v = (lo + hi) / 2
        t1, x1 = burn(m, F, ve, v)
        m1 = m - F * t1 / ve
        t2, x2 = burn(m1, k * F, ve, v)  # the speed lost while braking
        if x1 + (v * t2 - x2) > d:
            hi = v
        else:
            lo = v
    return t1 + t2

# courier: 20 t hull + 10 t fuel, forward 1e6 N, ve 1.5e7 m/s
for d in (1000.0, 50000.0):
    print(d, "%.9g" % trip(d, 30000.0, 1e6, 1.5e7))
