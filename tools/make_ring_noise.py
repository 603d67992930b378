#!/usr/bin/env python3
"""Writes data/textures/ring_noise.png, the grain planetary rings are drawn
with: 64 x 64 grey value noise that tiles in both directions, fine across the
ring (x) and streaked along it (y). Python's standard library only; the same
bytes on every run."""

import os
import random

from make_gas_giant_textures import ROOT, png

SIZE = 64


def main():
    rnd = random.Random(2718)
    cells_x, cells_y = 16, 4
    grid = [[rnd.random() for _ in range(cells_x)] for _ in range(cells_y)]

    def at(x, y):
        fx, fy = x * cells_x / SIZE, y * cells_y / SIZE
        x0, y0 = int(fx), int(fy)
        tx, ty = fx - x0, fy - y0
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        x1, y1 = (x0 + 1) % cells_x, (y0 + 1) % cells_y
        top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
        bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
        return top * (1 - ty) + bottom * ty

    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            v = int(round(255 * (0.5 + 0.5 * at(x, y))))
            row.append((v, v, v, 255))
        rows.append(row)
    png(os.path.join(ROOT, "ring_noise.png"), SIZE, SIZE, rows)


if __name__ == "__main__":
    main()
