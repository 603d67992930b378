#!/usr/bin/env python3
"""Make the textures the model nodes draw with:
    tools/make_model_textures.py data/textures

- thruster.dds: an engine flare along a quad, brightest at the nozzle (the
  bottom edge, v = 1) and narrowing as it fades towards the top (v = 0);
- halo.dds: a round glow fading from the centre;
- decals/emblem.dds: a decal, a ring around a four-pointed star on clear
  ground (DXT5: its alpha matters);
- decals/kessler.dds and decals/albion.dds: the manufacturers' decals that
  ships wear, a red arrowhead in a white disc and a blue shield with white
  bars.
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
    r = math.hypot(x, y)
    # An arrowhead pointing right: inside the lines from its tip, outside the notch.
    arrow = abs(y) < 0.75 * (0.7 - x) and x > -0.55 and abs(y) > 0.9 * (-0.2 - x)
    if r <= 0.95 and arrow:
        return (0.85, 0.12, 0.1, 1.0)
    if r <= 0.95:
        return (0.95, 0.95, 0.95, 1.0 if r <= 0.88 else 0.8)
    return (0.0, 0.0, 0.0, 0.0)


def albion(u, v):
    x, y = (u - 0.5) * 2.0, (0.5 - v) * 2.0
    # A shield: straight top, sides curving to a point at the bottom.
    inside = y <= 0.85 and (y >= 0 and abs(x) <= 0.8 or y < 0 and x * x / 0.64 + y * y / 0.9025 <= 1.0)
    if not inside:
        return (0.0, 0.0, 0.0, 0.0)
    bar = any(abs(y - c) < 0.09 for c in (0.45, 0.1, -0.25))
    return (0.95, 0.95, 0.95, 1.0) if bar else (0.12, 0.25, 0.7, 1.0)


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
    write_dds(render(albion), os.path.join(out, "decals", "albion.dds"))


if __name__ == "__main__":
    main()
