#!/usr/bin/env python3
"""Reference model of the vertex description hashes pinned in
VertexFormat_test.cpp.

The 64 description bytes are laid out by hand from the description's rules
(12 attribute entries of format, location and a 16-bit field holding the
binding in its low 4 bits and the offset above them, then 4 bindings of a
16-bit stride, enabled and rate), and hashed with an XXH64 of our own,
written from the published algorithm (seed 0).

    python3 tests/graphics/vertex_format_model.py
"""

import struct

M64 = (1 << 64) - 1
P1, P2, P3 = 11400714785074694791, 14029467366897019727, 1609587929392839161
P4, P5 = 9650029242287828579, 2870177450012600261


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & M64


def xxh_round(acc, lane):
    return (rotl((acc + lane * P2) & M64, 31) * P1) & M64


def xxh64(data, seed=0):
    n, i = len(data), 0
    if n >= 32:
        v = [(seed + P1 + P2) & M64, (seed + P2) & M64, seed, (seed - P1) & M64]
        while i + 32 <= n:
            lanes = struct.unpack_from('<4Q', data, i)
            v = [xxh_round(a, lane) for a, lane in zip(v, lanes)]
            i += 32
        h = (rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18)) & M64
        for a in v:
            h = (((h ^ xxh_round(0, a)) * P1) + P4) & M64
    else:
        h = (seed + P5) & M64
    h = (h + n) & M64
    while i + 8 <= n:
        h ^= xxh_round(0, struct.unpack_from('<Q', data, i)[0])
        h = (rotl(h, 27) * P1 + P4) & M64
        i += 8
    if i + 4 <= n:
        h ^= (struct.unpack_from('<I', data, i)[0] * P1) & M64
        h = (rotl(h, 23) * P2 + P3) & M64
        i += 4
    while i < n:
        h ^= (data[i] * P5) & M64
        h = (rotl(h, 11) * P1) & M64
        i += 1
    h ^= h >> 33
    h = (h * P2) & M64
    h ^= h >> 29
    h = (h * P3) & M64
    return h ^ (h >> 32)


# The attribute table in layout order: (bit, format, location, bytes in a stride).
ATTRIBS = [(1, 3, 0, 12), (128, 2, 0, 8), (2, 3, 1, 12), (4, 5, 2, 4), (8, 2, 3, 8), (32, 3, 5, 12)]
POSITION, DIFFUSE, UV0 = 1, 4, 8


def description(mask=None, extra_bindings=()):
    """The 64 bytes; mask None is the all-zero default description."""
    entries, bindings = [], [(0, 0, 0)] * 4
    if mask is not None:
        stride = 0
        for bit, fmt, location, size in ATTRIBS:
            if mask & bit:
                entries.append((fmt, location, 0 | (stride << 4)))
                stride += size
        bindings[0] = (stride, 1, 0)
    for index, binding in extra_bindings:
        bindings[index] = binding
    entries += [(0, 0, 0)] * (12 - len(entries))
    data = b''.join(struct.pack('<BBH', *e) for e in entries) + b''.join(struct.pack('<HBB', *b) for b in bindings)
    assert len(data) == 64
    return data


def main():
    assert xxh64(b'hello') == 0x26C7827D889F6DA3  # the published value
    print('default              0x%016x' % xxh64(description()))
    print('POSITION|DIFFUSE|UV0 0x%016x' % xxh64(description(POSITION | DIFFUSE | UV0)))
    print('  binding 1 {64, 1, 1} 0x%016x' % xxh64(description(POSITION | DIFFUSE | UV0, [(1, (64, 1, 1))])))


if __name__ == '__main__':
    main()
