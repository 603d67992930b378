#!/usr/bin/env python3
"""Draw the galaxy density image: an 8-bit greyscale BMP of a barred spiral.

The image spans the whole galaxy (100000 light years on each side, centre in
the middle); pixel values are star densities, 0 empty and 255 densest. The
home sector lies 25000 light years right of the centre, on an arm's inner edge.

Only integer hashing and plain float maths are used, so the output is the same
bytes on every machine:  tools/make_galaxy_density.py data/galaxy_dense.bmp
"""

import math
import struct
import sys

SIZE = 512  # pixels on each side
RADIUS = 50000.0  # light years from the centre to the image edge

BAR_ANGLE = math.radians(25.0)  # the bar's direction, counter-clockwise from +x
BAR_HALF_LENGTH = 9000.0
BAR_HALF_WIDTH = 2200.0
ARM_PITCH = math.radians(20.0)  # pitch angle of the logarithmic spiral arms
ARM_START = 9000.0  # arms leave the bar's ends at this radius
ARM_WIDTH = 3000.0  # light years across an arm near its start
DISK_SCALE = 16000.0  # exponential scale length of the disk
EDGE = 47000.0  # the disk fades out towards this radius


def hash2(x, y, seed):
    """A 32-bit integer hash of a lattice point (wrap-around arithmetic)."""
    h = (x * 0x27D4EB2D + y * 0x165667B1 + seed * 0x9E3779B9) & 0xFFFFFFFF
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & 0xFFFFFFFF
    h ^= h >> 12
    h = (h * 0x297A2D39) & 0xFFFFFFFF
    h ^= h >> 15
    return h / 4294967296.0


def value_noise(x, y, cell, seed):
    """Smooth noise in [0, 1): bilinear blend of hashed lattice values."""
    fx, fy = x / cell, y / cell
    ix, iy = math.floor(fx), math.floor(fy)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = hash2(ix, iy, seed)
    b = hash2(ix + 1, iy, seed)
    c = hash2(ix, iy + 1, seed)
    d = hash2(ix + 1, iy + 1, seed)
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty


def arm_strength(x, y, r):
    """How close (x, y) lies to one of the two spiral arms: 1 on an arm."""
    if r < ARM_START * 0.8:
        return 0.0
    theta = math.atan2(y, x)
    # Angle the arm starting at the bar's end reaches at radius r.
    arm_theta = BAR_ANGLE + math.log(max(r, 1.0) / ARM_START) / math.tan(ARM_PITCH)
    best = math.pi
    for start in (0.0, math.pi):
        d = (theta - arm_theta - start) % (2 * math.pi)
        best = min(best, d, 2 * math.pi - d)
    across = best * r  # distance from the arm, measured along the circle
    width = ARM_WIDTH * (1 + r / 40000.0)
    fade_in = min(1.0, (r - ARM_START * 0.8) / (ARM_START * 0.4))
    return fade_in * math.exp(-((across / width) ** 2))


def density(x, y):
    """Density at (x, y) light years from the centre, 0 to 1."""
    r = math.hypot(x, y)
    bulge = math.exp(-((r / 3500.0) ** 2))
    c, s = math.cos(BAR_ANGLE), math.sin(BAR_ANGLE)
    along, across = x * c + y * s, -x * s + y * c
    bar = 0.75 * math.exp(-((along / BAR_HALF_LENGTH) ** 4) - (across / BAR_HALF_WIDTH) ** 2)
    disk = 1.6 * math.exp(-r / DISK_SCALE)
    arms = arm_strength(x, y, r)
    clumps = value_noise(x, y, 1500.0, 1) * 0.6 + value_noise(x, y, 600.0, 2) * 0.4
    spiral = disk * (0.35 + arms) * (0.6 + 0.8 * clumps)
    edge = 1.0 / (1.0 + math.exp((r - EDGE) / 1200.0))
    return min(1.0, (bulge + bar + spiral) * edge)


def render():
    """Rows of pixel bytes, top row first."""
    rows = []
    for row in range(SIZE):
        y = RADIUS - row * (2 * RADIUS) / (SIZE - 1)
        line = bytearray(SIZE)
        for col in range(SIZE):
            x = col * (2 * RADIUS) / (SIZE - 1) - RADIUS
            line[col] = min(255, int(density(x, y) * 256.0))
        rows.append(bytes(line))
    return rows


def bmp_bytes(rows):
    """An uncompressed 8-bit BMP with a grey palette; BMP rows run bottom-up."""
    width, height = len(rows[0]), len(rows)
    stride = (width + 3) & ~3
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    image = b"".join(row + bytes(stride - width) for row in reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(image), 2835, 2835, 256, 0)
    return header + info + palette + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_galaxy_density.py OUTPUT.bmp")
    with open(sys.argv[1], "wb") as out:
        out.write(bmp_bytes(render()))


if __name__ == "__main__":
    main()
