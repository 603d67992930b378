#!/usr/bin/env python3
"""Writes the textures that gas-giant faces painted on the graphics card read:
data/textures/permTexture.png (the noise's permutation, one texel each, in
red), data/textures/gradTexture.png (its 12 gradients, components -1, 0, 1
stored as 0, 128, 255), and the colour ramps of the six giant kinds under
data/textures/gasgiants/, 256 x 1, from the colours their fractals blend.
Python's standard library only; the same bytes on every run."""

import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "textures")

PERMUTATION = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30,
    69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62,
    94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136,
    171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
    60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161,
    1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126,
    255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
    119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253,
    19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193,
    238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31,
    181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
    222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
]

GRADIENTS = [
    (1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1),
    (1, 0, -1), (-1, 0, -1), (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1),
]

# Colour stops (position 0..1, r, g, b in 0..1) of each kind's ramp, and the
# power the ramp position is raised to: the fractals cube their blend values,
# so most of a giant lies near its first colour.
RAMPS = {
    "jupiterramp": [(0.0, 0.30, 0.20, 0.10), (0.35, 0.45, 0.30, 0.05), (0.6, 0.90, 0.89, 0.85),
                    (0.8, 0.70, 0.55, 0.40), (1.0, 0.55, 0.35, 0.20)],
    "saturnramp": [(0.0, 0.69, 0.53, 0.43), (1.0, 0.99, 0.76, 0.62)],
    "saturn2ramp": [(0.0, 0.0, 0.0, 0.0), (0.25, 0.0, 0.0, 0.10), (0.5, 0.05, 0.0, 0.05),
                    (0.75, 0.0, 0.0, 0.15), (1.0, 0.25, 0.30, 0.40)],
    "neptuneramp": [(0.0, 0.04, 0.05, 0.15), (1.0, 0.80, 0.94, 0.96)],
    "neptune2ramp": [(0.0, 0.01, 0.01, 0.10), (0.5, 0.0, 0.0, 0.20), (1.0, 0.03, 0.03, 0.15)],
    "uranusramp": [(0.0, 0.40, 0.50, 0.55), (1.0, 0.85, 0.95, 0.96)],
}


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) bytes; 8-bit RGBA, no filtering."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


POWERS = {"saturnramp": 1.5, "neptuneramp": 4.0, "uranusramp": 5.0}


def ramp_texel(stops, t):
    for (p0, *c0), (p1, *c1) in zip(stops, stops[1:]):
        if t <= p1:
            f = (t - p0) / (p1 - p0)
            return tuple(int(round(255 * (a + (b - a) * f))) for a, b in zip(c0, c1)) + (255,)
    return tuple(int(round(255 * c)) for c in stops[-1][1:]) + (255,)


def main():
    png(os.path.join(ROOT, "permTexture.png"), 256, 1, [[(p, 0, 0, 255) for p in PERMUTATION]])
    grads = [tuple((c + 1) * 255 // 2 + (1 if c == 0 else 0) for c in g) + (255,) for g in GRADIENTS]
    grads += [(128, 128, 128, 255)] * 4
    png(os.path.join(ROOT, "gradTexture.png"), 16, 1, [grads])
    os.makedirs(os.path.join(ROOT, "gasgiants"), exist_ok=True)
    for name, stops in RAMPS.items():
        png(os.path.join(ROOT, "gasgiants", name + ".png"), 256, 1,
            [[ramp_texel(stops, (i / 255) ** POWERS.get(name, 1.0)) for i in range(256)]])


if __name__ == "__main__":
    main()
