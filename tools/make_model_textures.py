#!/usr/bin/env python3
"""Make the textures the model nodes draw with:
    tools/make_model_textures.py data/textures

- thruster.dds: an engine flare along a quad, brightest at the nozzle (the
  bottom edge, v = 1) and narrowing as it fades towards the top (v = 0);
- halo.dds: a round glow fading from the centre;
- decals/emblem.dds: a decal, a ring around a four-pointed star on clear
  ground (DXT5: its alpha matters);
- decals/kessler.dds: the courier maker's decal, a red shield with two
  white chevrons, on clear ground.
All 64 x 64 DXT5 with a full mip chain, drawn here in plain float maths and
encoded by ImageMagick, so the files are the same on every machine.
"""

import math
import os
import subprocess
import sys
import tempfile

SIZE = 64
SAMPLES = 4  # sub-samples per pixel on each axis


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def flare(u, v):
    """(r, g, b, a) in 0..1; u across the flare, v from its tip (0) to the nozzle (1)."""
    across = abs(u - 0.5) * 2.0
    width = 0.15 + 0.55 * v  # wide at the nozzle, narrow at the tip
    core = smooth(1.0 - across / width) * smooth(v * 1.2)
    hot = smooth(1.0 - across / (width * 0.4)) * v
    return (min(1.0, core * 0.8 + hot), min(1.0, core * 0.85 + hot), 1.0, core)


def halo(u, v):
    r = math.hypot(u - 0.5, v - 0.5) * 2.0
    glow = smooth(1.0 - r) ** 2
    return (1.0, 1.0, 1.0, glow)


def emblem(u, v):
    x, y = (u - 0.5) * 2.0, (0.5 - v) * 2.0
    r = math.hypot(x, y)
    ring = 0.72 <= r <= 0.92
    star = math.sqrt(abs(x)) + math.sqrt(abs(y)) < math.sqrt(0.55)
    if star:
        return (0.98, 0.86, 0.35, 1.0)
    if ring:
        return (0.85, 0.88, 0.92, 1.0)
    return (0.0, 0.0, 0.0, 0.0)


def kessler(u, v):
    x, y = (u - 0.5) * 2.0, (0.5 - v) * 2.0
    # A shield: straight sides above, narrowing to a point below.
    shield = abs(x) < 0.8 and y < 0.85 and (y > -0.1 or abs(x) < 0.8 * (y + 0.95) / 0.85)
    if not shield:
        return (0.0, 0.0, 0.0, 0.0)
    border = not (abs(x) < 0.68 and y < 0.73 and (y > -0.1 or abs(x) < 0.68 * (y + 0.8) / 0.7))
    # Two chevrons, each a band of width 0.18 along |x| - y = c.
    chevron = any(abs((y - abs(x) * 0.9) - c) < 0.09 for c in (0.05, -0.4))
    if border or chevron:
        return (0.96, 0.96, 0.94, 1.0)
    return (0.72, 0.12, 0.1, 1.0)


def render(shade):
    data = bytearray()
    for py in range(SIZE):
        for px in range(SIZE):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = (px + (sx + 0.5) / SAMPLES) / SIZE
                    v = (py + (sy + 0.5) / SAMPLES) / SIZE
                    for i, c in enumerate(shade(u, v)):
                        total[i] += c
            data += bytes(max(0, min(255, int(round(c / SAMPLES ** 2 * 255)))) for c in total)
    return data


def write_dds(data, path):
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "image.rgba")
        with open(raw, "wb") as f:
            f.write(data)
        subprocess.run(["convert", "-size", f"{SIZE}x{SIZE}", "-depth", "8", f"rgba:{raw}",
                        "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=7", path], check=True)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "decals"), exist_ok=True)
    write_dds(render(flare), os.path.join(out, "thruster.dds"))
    write_dds(render(halo), os.path.join(out, "halo.dds"))
    write_dds(render(emblem), os.path.join(out, "decals", "emblem.dds"))
    write_dds(render(kessler), os.path.join(out, "decals", "kessler.dds"))


if __name__ == "__main__":
    main()
