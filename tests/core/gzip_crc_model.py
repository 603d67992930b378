#!/usr/bin/env python3
"""Reference model of the gzip header and trailer values pinned in
Compression_test.cpp, with a bitwise CRC-32 of its own (reflected
polynomial 0xEDB88320) rather than a library's.

The header is 1f 8b 08 0a, MTIME 0, XFL 0, OS 255, the file name and its
terminating zero; its CRC-16 is the low half of the CRC-32 of those bytes.
The trailer holds the payload's CRC-32 and length, little-endian.

    python3 tests/core/gzip_crc_model.py
"""


def crc32(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0xEDB88320 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def header(name):
    return bytes([0x1F, 0x8B, 0x08, 0x0A, 0, 0, 0, 0, 0, 0xFF]) + name.encode() + b'\0'


def main():
    for name in ('save.json', '_quicksave.json'):
        crc16 = crc32(header(name)) & 0xFFFF
        print('header CRC-16 of "%s": bytes 0x%02x 0x%02x' % (name, crc16 & 0xFF, crc16 >> 8))
    for payload in (b'', b'hello'):
        trailer = crc32(payload).to_bytes(4, 'little') + len(payload).to_bytes(4, 'little')
        print('trailer of %r: %s' % (payload, ' '.join('0x%02x' % b for b in trailer)))


if __name__ == '__main__':
    main()
