#!/usr/bin/env python3
"""Draws the face-part images under data/facegen from simple shapes.

Deterministic: the same script always writes the same bytes. Layout: one
background; per species, accessories and clothes (with armour); per race,
three heads, eyes and hairstyles of each of genders 0 and 1, two noses and
three mouths, so that faces differ in many ways. Accessory 0 and armour 0 are
blank, because the face builder always draws the first accessory and never
draws the first armour; the armour is a helmet open at the face.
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
HAIR = [(60, 40, 20, 255), (200, 170, 90, 255), (30, 30, 30, 255), (160, 60, 40, 255), (120, 120, 125, 255)]
IRIS = [(60, 100, 170, 255), (90, 60, 30, 255), (60, 130, 70, 255)]
CLOTH = [(40, 70, 140, 255), (120, 40, 50, 255), (60, 110, 60, 255), (90, 90, 100, 255)]
BROW = (50, 35, 25, 255)
CLEAR = (0, 0, 0, 0)

# Where the face builder puts the layers: full-frame layers at the top left;
# eyes, nose, mouth and clothes centred across at these rows.
EYES_ROW, NOSE_ROW, MOUTH_ROW, CLOTHES_ROW = 41, 89, 155, 135
HEAD_X, HEAD_Y = 147, 115
# Head shapes (half width, half height, ear size) by variant.
HEADS = [(66, 92, 12), (72, 88, 14), (60, 95, 10)]


def shade(c, d):
    return tuple(max(0, min(255, v + d)) for v in c[:3]) + (c[3],)


def inside(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def race_parts(root, base, skin, race):
    for gender in (0, 1):
        for i, (rx, ry, ear) in enumerate(HEADS):
            rx -= 5 * gender
            head = Canvas(W, H)
            for side in (-1, 1):
                head.ellipse(HEAD_X + side * rx, 85, ear, 2 * ear, shade(skin, -20))
            head.rect(HEAD_X - 26, 185, HEAD_X + 26, 240, shade(skin, -15))  # neck
            head.ellipse(HEAD_X, HEAD_Y, rx, ry, skin)
            save(root, f"{base}/head/head_{gender}_{i}.png", head)

        for i, iris in enumerate(IRIS):
            eyes = Canvas(130, 40)
            size = 13 + 2 * i
            for x in (35, 95):
                eyes.ellipse(x, 24, size, 8 - gender + i % 2, (250, 250, 250, 255))
                eyes.ellipse(x, 24, 6, 6, iris)
                eyes.ellipse(x, 24, 2, 2, (10, 10, 10, 255))
                eyes.rect(x - size, 7 - i, x + size, 11 - gender, BROW)  # eyebrow
            save(root, f"{base}/eyes/eyes_{gender}_{i}.png", eyes)

        # Hair: a cap over the top of the head down to the forehead, longer at
        # the sides by style, in a colour of its own per style.
        for i in range(3):
            colour = HAIR[(2 * race + 3 * gender + i) % len(HAIR)]
            hair = Canvas(W, H)
            forehead = (46, 40, 52)[i]
            side_low = (95, 120, 100)[i] if gender == 0 else (160, 215, 130)[i]
            for y in range(H):
                for x in range(W):
                    if not inside(x, y, HEAD_X, HEAD_Y - 6, 76, 100):
                        continue
                    off = abs(x - HEAD_X)
                    if y < forehead or (off > 58 and y < side_low):
                        hair.put(x, y, colour)
            if i == 2 and gender == 1:
                hair.ellipse(HEAD_X, 14, 30, 22, colour)  # a bun
            if i == 1 and gender == 0:
                hair.ellipse(HEAD_X, 200, 40, 16, colour)  # a beard
                hair.ellipse(HEAD_X, 168, 30, 10, CLEAR)
            save(root, f"{base}/hair/hair_{gender}_{i}.png", hair)

    # Noses and mouths serve both genders.
    for i, (rx, ry) in enumerate(((10, 10), (8, 16))):
        nose = Canvas(30, 40)
        nose.rect(15 - 3, 2, 15 + 3, 38 - ry, shade(skin, -10))
        nose.ellipse(15, 38 - ry, rx, ry - 1, shade(skin, -30))
        save(root, f"{base}/nose/nose_{i}.png", nose)
    for i, (width, height, smile) in enumerate(((22, 6, 0), (34, 8, 0), (30, 10, 1))):
        mouth = Canvas(90, 24)
        mouth.ellipse(45, 12, width, height, (170, 60, 70, 255))
        if smile:
            mouth.rect(45 - width, 2, 45 + width + 1, 12, CLEAR)
            mouth.ellipse(45, 10, width - 8, 4, (240, 235, 230, 255))  # teeth
        else:
            mouth.rect(45 - width, 11, 45 + width + 1, 13, (110, 30, 40, 255))
        save(root, f"{base}/mouth/mouth_{i}.png", mouth)


def species_parts(root, species):
    base = f"species_{species}"
    blank = Canvas(8, 8)
    save(root, f"{base}/accessories/acc_0.png", blank)
    glasses = Canvas(W, H)
    eye_y = EYES_ROW + 24
    for x in (117, 177):
        glasses.ellipse(x, eye_y, 23, 17, (20, 20, 20, 230))
        glasses.ellipse(x, eye_y, 19, 13, (150, 190, 220, 70))
    glasses.rect(140, eye_y - 3, 155, eye_y + 1, (20, 20, 20, 230))
    save(root, f"{base}/accessories/acc_1.png", glasses)
    rings = Canvas(W, H)
    for x in (HEAD_X - 68, HEAD_X + 68):
        rings.ellipse(x, 118, 6, 6, (230, 190, 60, 255))
        rings.ellipse(x, 118, 3, 3, CLEAR)
    save(root, f"{base}/accessories/acc_2.png", rings)
    for gender in (0, 1):
        for i in range(3):
            colour = CLOTH[(i + 2 * gender + species) % len(CLOTH)]
            cloth = Canvas(W, 150)
            cloth.ellipse(147, 150, 140, 90, colour)
            cloth.ellipse(147, 64, 26, 34 - 8 * i, CLEAR)  # the collar's opening
            cloth.rect(143, 90, 151, 150, shade(colour, -40))  # a seam
            save(root, f"{base}/clothes/cloth_{gender}_{i}.png", cloth)
    save(root, f"{base}/clothes/armour_0.png", blank)
    # A helmet open at the face behind a tinted visor, and armoured shoulders.
    armour = Canvas(W, H)
    metal = (140, 150, 160, 255)
    armour.ellipse(147, 270, 140, 60, shade(metal, -30))
    armour.ellipse(147, 108, 96, 112, metal)
    armour.ellipse(147, 120, 62, 84, CLEAR)
    armour.ellipse(147, 120, 62, 84, (60, 110, 160, 60))
    armour.rect(60, 100, 86, 140, shade(metal, -40))
    armour.rect(208, 100, 234, 140, shade(metal, -40))
    save(root, f"{base}/clothes/armour_1.png", armour)
    for race in (0, 1):
        race_parts(root, f"{base}/race_{race}", SKIN[2 * species + race], race)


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
