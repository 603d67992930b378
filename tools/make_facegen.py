#!/usr/bin/env python3
"""Draws the face-part images under data/facegen from simple shapes.

Deterministic: the same script always writes the same bytes. Layout: one
background; per species, accessories and clothes (with armour); per race, the
head, eyes, nose, mouth and hair of genders 0 and 1. Accessory 0 and armour 0
are blank, because the face builder always draws the first accessory and never
draws the first armour.
"""

import os
import struct
import sys
import zlib

W, H = 295, 285


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            self.px[i:i + 4] = bytes(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(max(0, cy - ry), min(self.h, cy + ry + 1)):
            for x in range(max(0, cx - rx), min(self.w, cx + rx + 1)):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.put(x, y, c)

    def png(self):
        rows = b"".join(b"\x00" + bytes(self.px[y * self.w * 4:(y + 1) * self.w * 4]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


def save(root, path, canvas):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(canvas.png())


SKIN = [(224, 182, 150, 255), (150, 110, 80, 255), (120, 190, 140, 255), (170, 160, 220, 255)]
HAIR = [(60, 40, 20, 255), (200, 170, 90, 255), (30, 30, 30, 255), (160, 60, 40, 255)]
CLOTH = [(40, 70, 140, 255), (120, 40, 50, 255), (60, 110, 60, 255)]


def race_parts(root, base, skin, hair, race):
    for gender in (0, 1):
        head = Canvas(W, H)
        head.ellipse(147, 110, 70 - 6 * gender, 90, skin)
        head.rect(122, 185, 172, 230, skin)  # neck
        save(root, f"{base}/head/head_{gender}_0.png", head)

        eyes = Canvas(120, 30)
        for x in (30, 90):
            eyes.ellipse(x, 15, 14, 9 - gender, (250, 250, 250, 255))
            eyes.ellipse(x, 15, 6, 6, (40 + 60 * race, 80, 120, 255))
        save(root, f"{base}/eyes/eyes_{gender}_0.png", eyes)

        hairs = Canvas(W, H)
        hairs.ellipse(147, 45, 75, 35 + 10 * gender, hair)
        if gender == 1:
            hairs.rect(75, 45, 95, 170, hair)
            hairs.rect(200, 45, 220, 170, hair)
        save(root, f"{base}/hair/hair_{gender}_0.png", hairs)

    # Noses and mouths serve both genders.
    nose = Canvas(24, 40)
    nose.ellipse(12, 28, 10, 10, tuple(max(0, v - 30) for v in skin[:3]) + (255,))
    save(root, f"{base}/nose/nose_0.png", nose)
    for i, width in enumerate((30, 40)):
        mouth = Canvas(90, 24)
        mouth.ellipse(45, 12, width, 8, (170, 60, 70, 255))
        save(root, f"{base}/mouth/mouth_{i}.png", mouth)


def species_parts(root, species):
    base = f"species_{species}"
    blank = Canvas(8, 8)
    save(root, f"{base}/accessories/acc_0.png", blank)
    glasses = Canvas(W, H)
    for x in (117, 177):
        glasses.ellipse(x, 96, 22, 16, (20, 20, 20, 200))
    save(root, f"{base}/accessories/acc_1.png", glasses)
    for gender in (0, 1):
        for i, colour in enumerate(CLOTH[:2]):
            cloth = Canvas(W, 150)
            cloth.ellipse(147, 150, 140, 90, CLOTH[(i + gender + species) % len(CLOTH)])
            save(root, f"{base}/clothes/cloth_{gender}_{i}.png", cloth)
    save(root, f"{base}/clothes/armour_0.png", blank)
    armour = Canvas(W, H)
    armour.ellipse(147, 100, 95, 100, (140, 150, 160, 255))
    armour.rect(107, 80, 187, 115, (30, 60, 90, 230))  # visor
    armour.ellipse(147, 270, 140, 60, (110, 120, 130, 255))
    save(root, f"{base}/clothes/armour_1.png", armour)
    for race in (0, 1):
        race_parts(root, f"{base}/race_{race}", SKIN[2 * species + race], HAIR[2 * species + race], race)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "facegen")
    background = Canvas(W, H)
    for y in range(H):
        shade = 40 + y * 60 // H
        background.rect(0, y, W, y + 1, (shade // 2, shade // 2, shade, 255))
    save(root, "backgrounds/general.png", background)
    for species in (0, 1):
        species_parts(root, species)


if __name__ == "__main__":
    main()
