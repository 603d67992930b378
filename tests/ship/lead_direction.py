#!/usr/bin/env python3
"""Lead directions of an attacker's aim: two rounds of time of flight from the
target's relative position p, velocity v and acceleration a at projectile
speed s, then the direction to that point; p itself when s is 0.
Prints the table pasted into Propulsion_test.cpp."""
import math

cases = [
    # p, v, a, s
    ((0.0, 0.0, -1000.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), 0.0),
    ((300.0, -400.0, 0.0), (50.0, 0.0, 0.0), (0.0, 0.0, 0.0), 0.0),
    ((0.0, 0.0, -1000.0), (100.0, 0.0, 0.0), (0.0, 0.0, 0.0), 1000.0),
    ((200.0, 50.0, -3000.0), (-30.0, 20.0, 40.0), (0.0, -5.0, 2.0), 800.0),
    ((0.0, 1500.0, 0.0), (0.0, 0.0, -250.0), (10.0, 0.0, 0.0), 500.0),
]


def norm(x):
    l = math.sqrt(sum(c * c for c in x))
    return tuple(c / l for c in x)


def at(p, v, a, t):
    return tuple(pi + vi * t + 0.5 * ai * t * t for pi, vi, ai in zip(p, v, a))


for p, v, a, s in cases:
    if s == 0:
        d = norm(p)
    else:
        t = math.sqrt(sum(c * c for c in p)) / s
        p1 = at(p, v, a, t)
        t2 = math.sqrt(sum(c * c for c in p1)) / s
        d = norm(at(p, v, a, t2))
    print("{%s}," % ", ".join("%.12f" % c for c in d))
