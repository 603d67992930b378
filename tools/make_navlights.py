#!/usr/bin/env python3
"""Make the navigation-light atlas and its settings:
    tools/make_navlights.py data/textures

NavLights.png is 64 x 64, a 2 x 2 atlas of round glows: red (left or
occupied) at UV offset (0, 0), green (right or free) at (0.5, 0), white
(static) at (0, 0.5) and yellow (docking) at (0.5, 0.5). NavLights.ini names
the texture and the four offsets. Written with the standard library only, so
the bytes are the same on every machine.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 64
HALF = SIZE // 2
COLOURS = [[(255, 40, 40), (40, 255, 60)], [(255, 255, 255), (255, 220, 40)]]  # [row][column]

SETTINGS = """NavLightsTexture=textures/NavLights.png
LeftOrOccupiedUVOffset=0,0
RightOrFreeUVOffset=0.5,0
StaticUVOffset=0,0.5
DockingUVOffset=0.5,0.5
"""


def pixel(x, y):
    colour = COLOURS[y // HALF][x // HALF]
    cx, cy = (x % HALF) + 0.5 - HALF / 2, (y % HALF) + 0.5 - HALF / 2
    r = math.hypot(cx, cy) / (HALF / 2)
    glow = max(0.0, 1.0 - r) ** 1.5
    core = 1.0 if r < 0.25 else 0.0
    a = min(1.0, glow + core)
    return tuple(min(255, int(c * min(1.0, glow * 1.2 + core))) for c in colour) + (int(255 * a),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(folder):
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(os.path.join(folder, "NavLights.png"), "wb") as f:
        f.write(png(SIZE, SIZE, rows))
    with open(os.path.join(folder, "NavLights.ini"), "w") as f:
        f.write(SETTINGS)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/textures")
