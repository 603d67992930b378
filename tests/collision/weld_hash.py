#!/usr/bin/env python3
"""Model of the vertex-weld hash for WeldVertices_test.cpp: h = 5381, then
h = h * 65599 + byte (mod 2**32) over the little-endian bytes of the three
float32 coordinates. Prints the hash and the bucket in a table of 2 and of 4
buckets for each vertex; rerun and paste the table into the test."""
import struct

VERTICES = [
    (0.0, 0.0, 0.0),
    (-0.0, 0.0, 0.0),
    (1.0, 2.0, 3.0),
    (-1.5, 0.25, 1e-3),
    (0.1, 0.2, 0.3),
    (3.0e38, -7.0, 65599.0),
]


def weld_hash(v):
    h = 5381
    for b in struct.pack("<3f", *v):
        h = (h * 65599 + b) % 2**32
    return h


for v in VERTICES:
    h = weld_hash(v)
    print("    {{{{{}f, {}f, {}f}}, {}u, {}, {}}},".format(*[repr(x) for x in v], h, h & 1, h & 3))

# +0 and -0 compare equal but differ in their bytes: they share a bucket, and
# so merge, only while the table is smaller than this many buckets.
x = weld_hash(VERTICES[0]) ^ weld_hash(VERTICES[1])
print("first table size that separates +0 and -0:", (x & -x) * 2)
