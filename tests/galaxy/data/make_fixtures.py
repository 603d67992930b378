#!/usr/bin/env python3
"""Writes the small density images the galaxy tests load (run in this folder)."""
import struct


def bmp(width, height, bpp, rows_top_first, palette=None):
    stride = (len(rows_top_first[0]) + 3) & ~3 if rows_top_first else 0
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette) if palette else b""
    image = b"".join(r + bytes(stride - len(r)) for r in reversed(rows_top_first))
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(image), 2835, 2835,
                       len(palette) if palette else 0, 0)
    return header + info + pal + image


# 3x2 pixels (rows padded to 4 bytes), a colourful palette: the indices are the densities.
colours = [((i * 7) % 256, (255 - i) % 256, (i * 13) % 256) for i in range(256)]
open("palette3x2.bmp", "wb").write(bmp(3, 2, 8, [bytes([10, 200, 255]), bytes([0, 128, 64])], colours))
open("rgb24.bmp", "wb").write(bmp(2, 2, 24, [bytes([1, 2, 3, 4, 5, 6]), bytes([7, 8, 9, 10, 11, 12])]))
open("empty.bmp", "wb").write(bmp(0, 0, 8, [], [(i, i, i) for i in range(256)]))
open("garbage.bmp", "wb").write(b"this is not a bitmap at all\n")
