#!/usr/bin/env python3
"""Reference model of the random-number generator and its lookup3 hashes.

Written from the published descriptions of lookup3 (2006) and PCG32 (64-bit
LCG, XSH-RR output), not from our code: Random_test.cpp pins the values this
prints. Imported by other tests' models that replay seeded draws.

    python3 tests/core/random_model.py
"""

import math
import struct

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def rot(x, k):
    return ((x << k) | (x >> (32 - k))) & M32


def mix(a, b, c):
    a = (a - c) & M32; a ^= rot(c, 4); c = (c + b) & M32
    b = (b - a) & M32; b ^= rot(a, 6); a = (a + c) & M32
    c = (c - b) & M32; c ^= rot(b, 8); b = (b + a) & M32
    a = (a - c) & M32; a ^= rot(c, 16); c = (c + b) & M32
    b = (b - a) & M32; b ^= rot(a, 19); a = (a + c) & M32
    c = (c - b) & M32; c ^= rot(b, 4); b = (b + a) & M32
    return a, b, c


def final(a, b, c):
    c ^= b; c = (c - rot(b, 14)) & M32
    a ^= c; a = (a - rot(c, 11)) & M32
    b ^= a; b = (b - rot(a, 25)) & M32
    c ^= b; c = (c - rot(b, 16)) & M32
    a ^= c; a = (a - rot(c, 4)) & M32
    b ^= a; b = (b - rot(a, 14)) & M32
    c ^= b; c = (c - rot(b, 24)) & M32
    return a, b, c


def _hash_words(k, a, b, c):
    """The shared body of hashword and hashword2; answers (a, b, c)."""
    i, n = 0, len(k)
    while n > 3:
        a = (a + k[i]) & M32; b = (b + k[i + 1]) & M32; c = (c + k[i + 2]) & M32
        a, b, c = mix(a, b, c)
        n -= 3; i += 3
    if n == 0:
        return a, b, c
    if n >= 3: c = (c + k[i + 2]) & M32
    if n >= 2: b = (b + k[i + 1]) & M32
    a = (a + k[i]) & M32
    return final(a, b, c)


def hashword(k, initval):
    a = b = c = (0xDEADBEEF + (len(k) << 2) + initval) & M32
    return _hash_words(k, a, b, c)[2]


def hashword2(k, pc, pb):
    a = b = c = (0xDEADBEEF + (len(k) << 2) + pc) & M32
    c = (c + pb) & M32
    a, b, c = _hash_words(k, a, b, c)
    return c, b


def hashlittle2(key, pc, pb):
    """key is bytes; answers (c, b)."""
    a = b = c = (0xDEADBEEF + len(key) + pc) & M32
    c = (c + pb) & M32
    n, i = len(key), 0
    while n > 12:
        w = struct.unpack_from('<3I', key, i)
        a = (a + w[0]) & M32; b = (b + w[1]) & M32; c = (c + w[2]) & M32
        a, b, c = mix(a, b, c)
        n -= 12; i += 12
    if n == 0:
        return c, b
    tail = key[i:] + bytes(12 - n)
    w = struct.unpack('<3I', tail)
    a = (a + w[0]) & M32; b = (b + w[1]) & M32; c = (c + w[2]) & M32
    a, b, c = final(a, b, c)
    return c, b


MULT = 0x5851F42D4C957F2D
INC = 0x14057B7EF767814F


class Random:
    """PCG32 with the fixed stream, seeded through hashword(words, 0)."""

    def __init__(self, words=(0xABCD1234,)):
        self.seed(words)

    def seed(self, words):
        if isinstance(words, int):
            words = (words,)
        h = hashword(list(words), 0)
        # The reference seeding: state 0, one step, add h, one step.
        state = (0 * MULT + INC) & M64
        state = (state + h) & M64
        self.state = (state * MULT + INC) & M64
        self.cached = None

    def int32(self):
        old = self.state
        self.state = (old * MULT + INC) & M64
        xorshifted = (((old >> 18) ^ old) >> 27) & M32
        r = old >> 59
        return ((xorshifted >> r) | (xorshifted << ((-r) & 31))) & M32

    def int32_mod(self, n):
        return self.int32() % n

    def int32_range(self, lo, hi):
        span = (hi - lo + 1) & M32
        out = self.int32()
        v = (lo + (out % span if span else out)) & M32
        return v - (1 << 32) if v >= 1 << 31 else v

    def next_unit(self):
        return self.int32() * 2.0 ** -32

    def double(self, lo, hi):
        return self.next_unit() * (hi - lo) + lo

    def fixed(self):
        return self.int32()

    def nfixed(self, n):
        x = self.fixed()
        for _ in range(max(n, 1) - 1):
            x = fixed_mul(x, self.fixed())
        return x

    def normal(self, mean, stddev):
        if self.cached is not None:
            v, self.cached = self.cached, None
            return v * stddev + mean
        c = 1.0 / (2.0 ** 32 - 1)
        while True:
            u = 2 * (self.int32() * c) - 1
            v = 2 * (self.int32() * c) - 1
            s = u * u + v * v
            if s < 1:
                break
        f = math.sqrt(-2 * math.log(s) / s)
        self.cached = v * f
        return u * f * stddev + mean


def fixed_mul(a, b):
    """32.32 product on sign and magnitude, truncated, low 64 bits kept."""
    neg = (a < 0) != (b < 0)
    mag = ((abs(a) * abs(b)) >> 32) & M64
    v = -mag if neg else mag
    return ((v + (1 << 63)) & M64) - (1 << 63)


def main():
    print('hashword table: words, init 0, init 7, hashword2 with (3, 5)')
    for words in ([], [1], [1, 2], [1, 2, 3], [1, 2, 3, 4], [0xDEADBEEF, 5, 6, 7, 8, 9, 10], [0xABCD1234]):
        pc, pb = hashword2(words, 3, 5)
        print('  {%s}, 0x%08x, 0x%08x, 0x%08x, 0x%08x' % (
            ', '.join(str(w) for w in words), hashword(words, 0), hashword(words, 7), pc, pb))
    print('hashlittle2 table: text, seeds (0, 0) then (1, 2)')
    for text in ['', 'Four score and seven years ago', 'abc', 'twelve bytes', 'thirteen byte']:
        c0, b0 = hashlittle2(text.encode(), 0, 0)
        c1, b1 = hashlittle2(text.encode(), 1, 2)
        print('  "%s", 0x%08x, 0x%08x, 0x%08x, 0x%08x' % (text, c0, b0, c1, b1))
    # Self-test values published with lookup3.
    assert hashlittle2(b'Four score and seven years ago', 0, 0)[0] == 0x17770551
    assert hashlittle2(b'Four score and seven years ago', 1, 0)[0] == 0xcd628161

    r = Random()
    print('default seed: state 0x%016x' % r.state, ' outputs', ['0x%08x' % r.int32() for _ in range(3)])
    r = Random([1, 2, 3])
    print('seed {1, 2, 3}:', [r.int32() for _ in range(5)])
    r = Random()
    print('Int32(6) x3, Int32(-5, 5) x3:', [r.int32_mod(6) for _ in range(3)],
          [r.int32_range(-5, 5) for _ in range(3)])
    r = Random()
    print('Int32(0) as the output 0x%08x; full span %d' % (r.int32(), r.int32_range(-2 ** 31, 2 ** 31 - 1)))
    print('NextUnit %r' % Random().next_unit())
    print('Double(-2, 6) %r' % Random().double(-2, 6))
    print('Fixed 0x%08x' % Random().fixed())
    print('NFixed(3) %d' % Random().nfixed(3))
    r = Random()
    print('Normal(0, 1) %.17g, then cached %.17g' % (r.normal(0, 1), r.cached))
    a = Random()
    a.normal(0, 1)
    a.seed(0xABCD1234)
    print('Normal(10, 3) after reseeding %.17g' % a.normal(10, 3))


if __name__ == '__main__':
    main()
