#!/usr/bin/env python3
"""Reference figures for the world's physics tests, computed independently of
the engine: run it and paste its output into Physics_test.cpp."""
import math

G = 6.67428e-11
SOL_MASS = 1.98892e30
SOL_RADIUS = 6.955e8


def circular_orbit():
    # A 1 kg body on a circular orbit of radius r about a star of one solar
    # mass, stepped by semi-implicit Euler (velocity first, then position)
    # with the gravity of the previous step, dt = 1/60 s, for one hour.
    M, r0, dt = SOL_MASS, 1.0e10, 1.0 / 60.0
    v0 = math.sqrt(G * M / r0)
    x, y, vx, vy = r0, 0.0, 0.0, v0
    ax, ay = -G * M / r0**2, 0.0
    worst_r, worst_e = 0.0, 0.0
    e0 = 0.5 * v0 * v0 - G * M / r0
    for _ in range(3600 * 60):
        vx += ax * dt
        vy += ay * dt
        x += vx * dt
        y += vy * dt
        r = math.hypot(x, y)
        ax, ay = -G * M * x / r**3, -G * M * y / r**3
        worst_r = max(worst_r, abs(r - r0) / r0)
        e = 0.5 * (vx * vx + vy * vy) - G * M / r
        worst_e = max(worst_e, abs((e - e0) / e0))
    print(f"orbit r0={r0:.6e} v0={v0:.10e} final=({x:.6e}, {y:.6e}) "
          f"max |dr|/r={worst_r:.3e} max |dE/E|={worst_e:.3e}")


def head_on():
    # Two 1000 kg bodies, A at 10 m/s into B at rest, contact at their
    # centres' line, restitution 0.35.
    mA = mB = 1000.0
    u = -10.0
    j = -1.35 * u / (1 / mA + 1 / mB)
    print(f"collision j={j} vA'={10 - j / mA} vB'={j / mB} "
          f"damage={mB * 9.999999747378752e-06 * 100:.12f}")


def rotating_rest():
    # A 1 kg body at rest relative to a frame turning at w about Y, at r.
    w = 2 * math.pi / 86400.0
    r = (7.0e6, 1.0e6, 2.0e6)
    wv = (0.0, w, 0.0)
    def cross(a, b):
        return (a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0])
    wr = cross(wv, r)
    cent = tuple(-c for c in cross(wv, wr))
    print(f"centrifugal at r={r}: ({cent[0]:.12e}, {cent[1]:.12e}, {cent[2]:.12e})")


def exit_speed():
    # Arrival at a star of one solar mass: f = G M / 1e10 lies beyond 1.1
    # radii and inside 100 AU, so D = f and the speed is sqrt(G M / D).
    M = SOL_MASS
    f = G * M / 1e10
    D = f if f <= 1.49598e13 else 1.49598e13
    D = max(D, 1.1 * SOL_RADIUS)
    print(f"exit D={D:.6e} speed={math.sqrt(G * M / D):.6f}")


def frame_radii():
    # Frame radii of the star-system walk, for bodies whose fixed-point
    # inputs are exact binary fractions.
    AU, EARTH_MASS, EARTH_RADIUS = 1.49598e11, 5.9742e24, 6378135.0
    SOL = 1.98892e30
    a, e = 1.0 * AU, 1 / 64
    hill = a * (1 - e) * (EARTH_MASS / (3 * SOL)) ** (1 / 3)
    for moon in (1 / 256, 1 / 32):
        r = max(1.05 * moon * AU, hill, 4 * EARTH_RADIUS)
        print(f"planet (moon at {moon} AU): {r:.10e}")
    cap = 0.5 * 1.645578e10
    r = max(0.0, 10 * 2 * SOL_RADIUS)
    if r > cap:
        r = max(cap, 1.1 * 2 * SOL_RADIUS)
    print(f"star of 2 solar radii, periapsis 1/2 AU: {r:.10e}")
    print(f"gravity point, child apoapsis 2 AU: {1.1 * 2 * AU:.10e}")


circular_orbit()
head_on()
frame_radii()
rotating_rest()
exit_speed()
