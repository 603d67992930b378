#!/usr/bin/env python3
"""Independent model of the patch tree's numbers: keys, split distances,
patch edge lengths and the horizon test. Prints the tables pasted into
GeoPatchModel_test.cpp."""
import math


def key(face, path):
    k = face * 2**61
    for level, index in enumerate(path, start=1):
        k += index * 4**level
    return k


def split_distance(depth, rocky):
    n = 5 if rocky else 10
    m = min(max(depth, 1), n)
    return 5.0 / 2**depth * n / m


def edge_length(detail):
    return [9, 17, 17, 33, 33][min(max(detail, 0), 4)] + 2


def horizon_visible(camera, centre, radius):
    # Occluder: unit sphere at the origin. Visible when some point of the
    # sample sphere is not hidden behind it: angle test on the cones.
    d_o = math.sqrt(sum(c * c for c in camera))
    to_s = [centre[i] - camera[i] for i in range(3)]
    d_s = math.sqrt(sum(c * c for c in to_s))
    u = [-c / d_o for c in camera]
    a = 1.0 / d_o
    b = radius / d_s
    k = sum(to_s[i] / d_s * u[i] for i in range(3))
    if k <= a * b:
        return True
    if a * a - 2 * k * a * b + b * b < 1 - k * k:
        return True
    h = [u[i] * (-1.0 / d_o) for i in range(3)]  # centre - u * r^2 / d
    return sum((centre[i] - h[i]) * -u[i] for i in range(3)) > radius


print("keys")
for face, path in [(5, [3, 1]), (0, []), (2, [1]), (3, [0, 2, 3]), (1, [3] * 15)]:
    print(f"  {face} {path} 0x{key(face, path):016x}")
print("split distances (rocky, star)")
for depth in range(0, 13):
    print(f"  {{{depth}, {split_distance(depth, True)!r}, {split_distance(depth, False)!r}}},")
print("edge lengths")
for detail in range(-1, 8):
    print(f"  {{{detail}, {edge_length(detail)}}},")
print("horizon")
for cam, c, r in [((0, 0, 3), (0, 0, 1), 0.1), ((0, 0, 3), (0, 0, -1), 0.1), ((0, 0, 3), (1, 0, 0), 0.01),
                  ((0, 0, 1.1), (1, 0, 0), 0.05), ((0, 0, 1.1), (0.6, 0, 0.8), 0.05)]:
    print(f"  {cam} {c} {r} {horizon_visible(cam, c, r)}")
