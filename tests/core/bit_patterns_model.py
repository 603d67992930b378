#!/usr/bin/env python3
"""Reference model of the bit patterns and decoded texts pinned in
JsonForms_test.cpp, ConfigParser_test.cpp and OS_test.cpp, from Python's
struct module and UTF-8 codec (which replaces each maximal invalid subpart
with one U+FFFD).

    python3 tests/core/bit_patterns_model.py
"""

import struct


def double_bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def float_bits(text):
    return struct.unpack('<I', struct.pack('<f', float(text)))[0]


def main():
    print('vectors as the bits of their doubles')
    for v in ((1, 0, 0), (2.5, -3.75, 0.1), (float('nan'), 0, 0)):
        print('  %s -> (%s)' % (v, ','.join(str(double_bits(x)) for x in v)))
    print('numbers rounded to the nearest float')
    for text in ('0.1', '3.4028235e38', '1e-45', '16777217', '123456.789', '-0', '1.', '2.5E-3'):
        print('  {"%s", 0x%08x}' % (text, float_bits(text)))
    print('UTF-8 decoded with replacement')
    for data in (b'', b'A', b'caf\xc3\xa9', b'\xe2\x82\xac\xe0\xa0\x80\xef\xbf\xbf', b'\xf0\x9f\x9a\x80',
                 b'\xf4\x8f\xbf\xbf', b'\x80', b'\xc0\xaf', b'\xe0\x80\xaf', b'\xed\xa0\x80', b'\xf4\x90\x80\x80',
                 b'\xe2\x82', b'\xe2\x82A', b'\xf0\x9f\x9a', b'\xff\xfeA', b'a\xc3'):
        text = data.decode('utf-8', 'replace')
        print('  %-40r -> %s' % (data, ' '.join('%04x' % ord(ch) for ch in text)))


if __name__ == '__main__':
    main()
