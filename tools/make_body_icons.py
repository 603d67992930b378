#!/usr/bin/env python3
"""Writes the body icons of the system map's atlas, data/icons/object_*.png:
a shaded disc in a colour for the kind of body (stars by spectral class,
planets by surface), 64 x 64 pixels with alpha. Deterministic."""

import os
import struct
import zlib

SIZE = 64
STAR = {
    "o": (160, 170, 255), "b": (180, 190, 255), "a": (235, 235, 255), "f": (255, 250, 220),
    "g": (255, 240, 150), "k": (255, 190, 100), "m": (255, 120, 70),
}
PLANETS = {
    "planet_asteroid": (130, 120, 110), "planet_desert": (220, 180, 110), "planet_dwarf": (150, 140, 130),
    "planet_ice": (220, 235, 255), "planet_life": (70, 150, 90), "planet_methane": (200, 170, 90),
    "planet_small": (160, 150, 140), "planet_volcanic": (200, 80, 40), "planet_water": (60, 110, 200),
    "planet_small_gas_giant": (200, 170, 130), "planet_medium_gas_giant": (210, 180, 140),
    "planet_large_gas_giant": (220, 190, 150), "planet_small_gas_giant_hot": (230, 140, 90),
    "planet_medium_gas_giant_hot": (235, 150, 95), "planet_large_gas_giant_hot": (240, 160, 100),
    "brown_dwarf": (130, 60, 40), "white_dwarf": (220, 220, 255), "orbital_starport": (180, 180, 190),
    "star_bh": (40, 40, 40), "star_smbh": (20, 20, 20),
    "star_m_wf": (255, 120, 70), "star_b_wf": (180, 190, 255), "star_o_wf": (160, 170, 255),
}


def icons():
    table = dict(PLANETS)
    for letter, colour in STAR.items():
        table["star_" + letter] = colour
        for size in ("giant", "super_giant", "hyper_giant"):
            # The galaxy has no icons of these.
            if letter == "o" or (letter == "f" and size == "super_giant"):
                continue
            table["star_%s_%s" % (letter, size)] = colour
    return table


def disc(colour):
    rows = []
    c = (SIZE - 1) / 2.0
    r = SIZE / 2.0 - 1.0
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            dx, dy = (x - c) / r, (y - c) / r
            d2 = dx * dx + dy * dy
            if d2 > 1.0:
                row += bytes((0, 0, 0, 0))
                continue
            # Lit from the upper left; the edge fades out over one pixel.
            light = 0.55 + 0.45 * max(0.0, (1.0 - d2) ** 0.5 - 0.3 * (dx + dy))
            alpha = int(255 * min(1.0, (1.0 - d2 ** 0.5) * r))
            row += bytes(min(255, int(ch * light)) for ch in colour) + bytes((alpha,))
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "icons")
    for name, colour in sorted(icons().items()):
        with open(os.path.join(out, "object_%s.png" % name), "wb") as f:
            f.write(png(disc(colour)))


if __name__ == "__main__":
    main()
