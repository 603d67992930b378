#!/usr/bin/env python3
"""Reference model of the 64-bit FNV-1a name hashes pinned in Stats_test.cpp
(offset basis 0xcbf29ce484222325, prime 0x100000001b3).

    python3 tests/graphics/name_hash_model.py
"""


def fnv1a64(text):
    h = 0xCBF29CE484222325
    for byte in text.encode():
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def main():
    for name in ('', 'a', 'DrawData', 'LightData', 'lightIntensity'):
        print('{"%s", 0x%xull},' % (name, fnv1a64(name)))


if __name__ == '__main__':
    main()
