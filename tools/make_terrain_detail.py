#!/usr/bin/env python3
"""Writes the tiling terrain detail textures data/textures/high.dds (fine
grain seen up close) and low.dds (broad blotches seen from afar): grey value
noise centred on mid-grey, the same bytes on every run. Needs ImageMagick."""

import os
import random
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "textures")
SIZE = 256


def tiling_noise(seed, cells, amplitude):
    rnd = random.Random(seed)
    grid = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / SIZE, y * cells / SIZE
        x0, y0 = int(fx), int(fy)
        tx, ty = fx - x0, fy - y0
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
        bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
        return top * (1 - ty) + bottom * ty

    return [[128 + amplitude * (at(x, y) - 0.5) * 2 for x in range(SIZE)] for y in range(SIZE)]


def write(name, layers):
    rows = [[max(0, min(255, int(sum(layer[y][x] - 128 for layer in layers) + 128))) for x in range(SIZE)]
            for y in range(SIZE)]
    with tempfile.TemporaryDirectory() as tmp:
        pgm = os.path.join(tmp, "detail.pgm")
        with open(pgm, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (SIZE, SIZE))
            f.write(bytes(v for row in rows for v in row))
        subprocess.run(["convert", pgm, "-type", "TrueColor", "-define", "dds:compression=dxt1",
                        "-define", "dds:mipmaps=8", os.path.join(ROOT, name)], check=True)


write("high.dds", [tiling_noise(11, 64, 60), tiling_noise(12, 16, 30)])
write("low.dds", [tiling_noise(21, 8, 70), tiling_noise(22, 4, 40)])
