#!/usr/bin/env python3
"""Intercept points of a projectile gun, computed from the closing geometry
alone: the smallest t >= 0 with |p + v t| = s t, solved with the quadratic
formula in its plain form, then the lead point p + v t + a t^2 / 2.
Prints the table pasted into GunManager_test.cpp."""
import math

cases = [
    # p (target rel. mount), v (target rel. ship), a, speed, lifespan
    ((100.0, 0.0, 1000.0), (50.0, 0.0, 0.0), (0.0, 0.0, 0.0), 1000.0, 5.0),
    ((0.0, 200.0, 3000.0), (-20.0, 10.0, -100.0), (0.0, 4.0, 0.0), 800.0, 5.0),
    ((0.0, 0.0, 1000.0), (0.0, 0.0, 600.0), (0.0, 0.0, 0.0), 500.0, 5.0),   # cannot catch
    ((0.0, 0.0, 9000.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), 1000.0, 5.0),     # beyond lifespan
]
for p, v, a, s, life in cases:
    # |p + v t|^2 = s^2 t^2  ->  (|v|^2 - s^2) t^2 + 2 (v.p) t + |p|^2 = 0
    qa = sum(x * x for x in v) - s * s
    qb = 2 * sum(x * y for x, y in zip(v, p))
    qc = sum(x * x for x in p)
    disc = qb * qb - 4 * qa * qc
    lead = p
    if disc >= 0 and qa != 0:
        roots = [(-qb + math.sqrt(disc)) / (2 * qa), (-qb - math.sqrt(disc)) / (2 * qa)]
        ts = [t for t in roots if t >= 0]
        if ts and min(ts) <= life:
            t = min(ts)
            lead = tuple(pi + vi * t + ai * t * t / 2 for pi, vi, ai in zip(p, v, a))
    print("{%s}," % ", ".join("%.9g" % x for x in lead))
