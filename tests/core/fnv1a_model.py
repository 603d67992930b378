#!/usr/bin/env python3
"""Reference model of the 32- and 64-bit FNV-1a hashes pinned in
Fnv1a_test.cpp, Stats_test.cpp and CustomSystem_test.cpp (offset bases
0x811c9dc5 and 0xcbf29ce484222325, primes 16777619 and 0x100000001b3).

    python3 tests/core/fnv1a_model.py
"""


def fnv1a(data, basis, prime, bits):
    h = basis
    for byte in data:
        h = ((h ^ byte) * prime) & ((1 << bits) - 1)
    return h


def fnv1a32(data):
    return fnv1a(data, 0x811C9DC5, 16777619, 32)


def fnv1a64(data):
    return fnv1a(data, 0xCBF29CE484222325, 0x100000001B3, 64)


def c_literal(data):
    return '"' + ''.join(chr(b) if 32 <= b < 127 and b not in b'"\\' else '\\x%02x' % b for b in data) + '"'


def main():
    print('// text, hash32, hash64')
    for data in (b'', b'a', b'Sol', b'texture0', b'0123456789abcdef', b'\xc3\xa9toile', b'\xff\x80'):
        print('{%s, 0x%08xu, 0x%016xull},' % (c_literal(data), fnv1a32(data), fnv1a64(data)))
    print('// 64-bit names')
    for name in ('', 'a', 'DrawData', 'LightData', 'lightIntensity'):
        print('{"%s", 0x%xull},' % (name, fnv1a64(name.encode())))


if __name__ == '__main__':
    main()
