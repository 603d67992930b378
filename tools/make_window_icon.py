#!/usr/bin/env python3
"""Draw the window icon: a 32x32 RGBA PNG (8 bits per channel) of the game's
badge, a ring open towards the upper right around a bright star.

Shapes are sampled 4x4 per pixel for smooth edges; only plain float maths and
zlib are used, so the output is the same bytes on every machine:
    tools/make_window_icon.py data/icons/badge32-8b.png
"""

import math
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4  # sub-samples per pixel on each axis
CENTRE = SIZE / 2.0
RING_OUTER = 14.5
RING_INNER = 10.5
GAP_ANGLE = math.radians(40.0)  # the ring's opening, centred on the upper right
STAR_RADIUS = 9.0

BACKGROUND = (12, 20, 38)
RING = (120, 170, 230)
STAR = (250, 236, 190)


def coverage(x, y):
    """Which shape a point lies in: 'star', 'ring' or None."""
    dx, dy = x - CENTRE, CENTRE - y
    r = math.hypot(dx, dy)
    # A four-pointed star: the sum of the absolute coordinates' square roots.
    if math.sqrt(abs(dx)) + math.sqrt(abs(dy)) < math.sqrt(STAR_RADIUS):
        return "star"
    if RING_INNER <= r <= RING_OUTER:
        angle = math.atan2(dy, dx) - math.radians(45.0)
        angle = (angle + math.pi) % (2 * math.pi) - math.pi
        if abs(angle) > GAP_ANGLE / 2:
            return "ring"
    if r <= RING_OUTER + 1.0:
        return "disc"
    return None


def pixel(px, py):
    counts = {"star": 0, "ring": 0, "disc": 0}
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            shape = coverage(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if shape:
                counts[shape] += 1
    total = SAMPLES * SAMPLES
    covered = sum(counts.values())
    if covered == 0:
        return (0, 0, 0, 0)
    colour = [0.0, 0.0, 0.0]
    for shape, rgb in (("star", STAR), ("ring", RING), ("disc", BACKGROUND)):
        for i in range(3):
            colour[i] += rgb[i] * counts[shape] / covered
    return tuple(int(round(c)) for c in colour) + (int(round(255 * covered / total)),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_window_icon.py <output.png>")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
