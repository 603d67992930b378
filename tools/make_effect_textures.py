#!/usr/bin/env python3
"""Make the textures of bolts, beams and visual effects:
    tools/make_effect_textures.py data/textures

- projectile_l.dds: a bolt's lengthwise glow; u runs across the bolt, v from
  its tail (0) to its head (1), where it is brightest;
- projectile_w.dds: a bolt's crosswise glow, round, white at the centre;
- beam_l.dds: a beam's lengthwise glow, even along its length;
  (all three 64 x 64 DXT5 with alpha and a full mip chain)
- smoke.png: a soft grey puff, 64 x 64;
- explosions/explosions.png: an 8 x 8 atlas of 64-pixel cells (512 x 512, a
  power of two as textures must be), of which the first 32 play a fireball
  that grows, cools and fades (row by row); textures/Sfx.ini gives the
  effects this packing;
- ecm.png: a blue ring, 64 x 64.
Drawn here in plain float maths and encoded by ImageMagick without time
stamps, so the files are the same on every machine.
"""

import math
import os
import subprocess
import sys
import tempfile

SIZE = 64
SAMPLES = 2  # sub-samples per pixel on each axis
GRID, FRAMES = 8, 32


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def bolt_length(u, v):
    across = abs(u - 0.5) * 2.0
    core = smooth(1.0 - across / 0.9) * smooth(v * 1.5)
    hot = smooth(1.0 - across / 0.3) * v
    return (1.0, 1.0, 1.0, min(1.0, core * 0.7 + hot))


def bolt_width(u, v):
    r = math.hypot(u - 0.5, v - 0.5) * 2.0
    return (1.0, 1.0, 1.0, smooth(1.0 - r) ** 1.5)


def beam_length(u, v):
    across = abs(u - 0.5) * 2.0
    return (1.0, 1.0, 1.0, min(1.0, smooth(1.0 - across / 0.9) * 0.6 + smooth(1.0 - across / 0.3)))


def smoke(u, v):
    r = math.hypot(u - 0.5, v - 0.5) * 2.0
    lumpy = 1.0 + 0.15 * math.sin(7.0 * math.atan2(v - 0.5, u - 0.5))
    return (0.55, 0.55, 0.55, 0.8 * smooth(1.0 - r * lumpy) ** 1.5)


def ecm(u, v):
    r = math.hypot(u - 0.5, v - 0.5) * 2.0
    ring = smooth(1.0 - abs(r - 0.8) / 0.15)
    return (0.4, 0.6, 1.0, ring)


def fireball(frame):
    t = frame / (FRAMES - 1)
    radius = 0.3 + 0.65 * math.sqrt(t)
    heat = 1.0 - t

    def shade(u, v):
        r = math.hypot(u - 0.5, v - 0.5) * 2.0 / radius
        body = smooth(1.0 - r) ** 0.7
        return (1.0, 0.35 + 0.6 * heat * smooth(1.0 - r), 0.1 + 0.8 * heat ** 2 * smooth(1.0 - r * 1.5),
                body * (1.0 - t ** 2))
    return shade


def render(shade, size=SIZE):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = (px + (sx + 0.5) / SAMPLES) / size
                    v = 1.0 - (py + (sy + 0.5) / SAMPLES) / size  # v = 1 on the top row
                    for i, c in enumerate(shade(u, v)):
                        total[i] += c
            row += bytes(max(0, min(255, int(round(c / SAMPLES ** 2 * 255)))) for c in total)
        rows.append(row)
    return rows


def atlas():
    cells = [render(fireball(k)) if k < FRAMES else None for k in range(GRID * GRID)]
    empty = bytes(SIZE * 4)
    data = bytearray()
    for cy in range(GRID):
        for y in range(SIZE):
            for cx in range(GRID):
                cell = cells[cy * GRID + cx]
                data += cell[y] if cell else empty
    return data, SIZE * GRID


def convert(data, size, path, options):
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "image.rgba")
        with open(raw, "wb") as f:
            f.write(data)
        subprocess.run(["convert", "-size", f"{size}x{size}", "-depth", "8", f"rgba:{raw}"] + options + [path],
                       check=True)


def write_dds(rows, path):
    convert(b"".join(rows), SIZE, path, ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=7"])


def write_png(data, size, path):
    convert(data, size, "PNG32:" + path, ["-strip", "-define", "png:exclude-chunks=date,time"])


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "explosions"), exist_ok=True)
    write_dds(render(bolt_length), os.path.join(out, "projectile_l.dds"))
    write_dds(render(bolt_width), os.path.join(out, "projectile_w.dds"))
    write_dds(render(beam_length), os.path.join(out, "beam_l.dds"))
    write_png(b"".join(render(smoke)), SIZE, os.path.join(out, "smoke.png"))
    write_png(b"".join(render(ecm)), SIZE, os.path.join(out, "ecm.png"))
    data, size = atlas()
    write_png(data, size, os.path.join(out, "explosions", "explosions.png"))


if __name__ == "__main__":
    main()
