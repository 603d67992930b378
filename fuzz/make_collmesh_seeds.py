#!/usr/bin/env python3
"""Writes seed inputs for the collision-mesh fuzz target into the folder
given: stored collision meshes of a tetrahedron, with and without a dynamic
part, in the little-endian layout the reader expects."""
import os
import struct
import sys

VERTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
TRIS = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]


def box(points):
    lo = [min(p[i] for p in points) for i in range(3)]
    hi = [max(p[i] for p in points) for i in range(3)]
    return lo, hi


def geom_tree():
    edges = sorted({(min(a, b), max(a, b)) for t in TRIS for a, b in ((t[0], t[1]), (t[0], t[2]), (t[1], t[2]))})
    lo, hi = box(VERTS)
    out = struct.pack("<iiid", len(VERTS), len(edges), len(TRIS), 1.0)
    out += struct.pack("<7d", *hi, *lo, 1.0)
    out += struct.pack("<I", len(edges))
    for a, b in edges:
        elo, ehi = box([VERTS[a], VERTS[b]])
        out += struct.pack("<7d", *elo, *ehi, 0.0)
    for a, b in edges:
        d = [VERTS[b][i] - VERTS[a][i] for i in range(3)]
        n = sum(x * x for x in d) ** 0.5
        out += struct.pack("<iif3fI", a, b, n, *[x / n for x in d], 1)
    for v in VERTS:
        out += struct.pack("<3f", *v)
    for t in TRIS:
        out += struct.pack("<3I", *t)
    out += struct.pack("<%dI" % len(TRIS), *range(len(TRIS)))
    return out


def coll_mesh(dynamic):
    lo, hi = box(VERTS)
    out = struct.pack("<7d", *hi, *lo, 1.0) + geom_tree()
    out += struct.pack("<I", dynamic) + geom_tree() * dynamic
    return out + struct.pack("<i", 4 * (1 + dynamic))


folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for n in (0, 1):
    with open(os.path.join(folder, "tetra%d.bin" % n), "wb") as f:
        f.write(coll_mesh(n))
