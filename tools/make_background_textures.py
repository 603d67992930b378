#!/usr/bin/env python3
"""Make the textures of the space background and far planets:
    tools/make_background_textures.py data/textures

- star_point.png: one star point, a soft white disc with alpha, 32 x 32;
- planet_billboard.dds: a far planet seen as a point, a round glow with
  alpha, 64 x 64 DXT5 with a full mip chain;
- skybox/skybox.dds: the default skybox, a cube map of faint blue nebulae;
- skybox/ub0.dds .. ub2.dds: three more skyboxes in other hues.
Cube maps are six DXT1 faces of 64 x 64 with full mip chains, faces in the
order +x, -x, +y, -y, +z, -z, each encoded by ImageMagick and joined here
under one cube-map header. Drawn in plain float maths from fixed seeds, so
the files are the same on every machine.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

FACE = 64


def convert(data, size, path, options):
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "in.rgba")
        with open(raw, "wb") as f:
            f.write(data)
        subprocess.run(["convert", "-size", f"{size}x{size}", "-depth", "8", f"rgba:{raw}"] + options + [path],
                       check=True)


def byte(v):
    return max(0, min(255, int(round(v * 255))))


def star_point(u, v):
    r = math.hypot(u - 0.5, v - 0.5) * 2
    a = max(0.0, 1.0 - r) ** 1.5
    return (1.0, 1.0, 1.0, a)


def planet_glow(u, v):
    r = math.hypot(u - 0.5, v - 0.5) * 2
    a = 1.0 if r < 0.6 else max(0.0, 1.0 - (r - 0.6) / 0.4) ** 2
    return (1.0, 1.0, 1.0, a)


def render(shade, size):
    out = bytearray()
    for y in range(size):
        for x in range(size):
            out += bytes(byte(c) for c in shade((x + 0.5) / size, (y + 0.5) / size))
    return bytes(out)


def lattice(ix, iy, iz, seed):
    h = (ix * 73856093) ^ (iy * 19349663) ^ (iz * 83492791) ^ (seed * 2654435761)
    h &= 0xFFFFFFFF
    h = ((h >> 13) ^ h) * 1274126177 & 0xFFFFFFFF
    return (h & 0xFFFF) / 65535.0


def value_noise(x, y, z, seed):
    ix, iy, iz = math.floor(x), math.floor(y), math.floor(z)
    fx, fy, fz = x - ix, y - iy, z - iz
    sx, sy, sz = (f * f * (3 - 2 * f) for f in (fx, fy, fz))
    total = 0.0
    for dx in (0, 1):
        for dy in (0, 1):
            for dz in (0, 1):
                w = (sx if dx else 1 - sx) * (sy if dy else 1 - sy) * (sz if dz else 1 - sz)
                total += w * lattice(ix + dx, iy + dy, iz + dz, seed)
    return total


def nebula(direction, seed, hue):
    x, y, z = direction
    f = 0.0
    amp, freq = 0.5, 2.0
    for octave in range(4):
        f += amp * value_noise(x * freq, y * freq, z * freq, seed + octave)
        amp *= 0.5
        freq *= 2.0
    glow = max(0.0, f - 0.35) * 1.6
    return tuple(min(1.0, 0.03 + glow * c) for c in hue)


# Direction of a face's texel (u, v in -1..1), in the usual cube-map layout.
FACES = [
    lambda u, v: (1, -v, -u), lambda u, v: (-1, -v, u), lambda u, v: (u, 1, v),
    lambda u, v: (u, -1, -v), lambda u, v: (u, -v, 1), lambda u, v: (-u, -v, -1),
]


def face_pixels(face, seed, hue):
    out = bytearray()
    for y in range(FACE):
        for x in range(FACE):
            u, v = (x + 0.5) / FACE * 2 - 1, (y + 0.5) / FACE * 2 - 1
            d = face(u, v)
            n = math.sqrt(sum(c * c for c in d))
            r, g, b = nebula(tuple(c / n for c in d), seed, hue)
            out += bytes((byte(r), byte(g), byte(b), 255))
    return bytes(out)


def write_cube(path, seed, hue):
    mips = int(math.log2(FACE)) + 1
    faces = []
    header = None
    with tempfile.TemporaryDirectory() as tmp:
        for i, face in enumerate(FACES):
            dds = os.path.join(tmp, f"f{i}.dds")
            convert(face_pixels(face, seed, hue), FACE, dds,
                    ["-define", "dds:compression=dxt1", "-define", f"dds:mipmaps={mips - 1}"])
            with open(dds, "rb") as f:
                data = f.read()
            header = bytearray(data[:128])
            faces.append(data[128:])
    # dwCaps (offset 108): complex, texture, mipmap; dwCaps2 (112): cube map and all six faces.
    struct.pack_into("<I", header, 108, 0x1000 | 0x8 | 0x400000)
    struct.pack_into("<I", header, 112, 0x200 | 0xFC00)
    with open(path, "wb") as f:
        f.write(bytes(header) + b"".join(faces))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/textures"
    os.makedirs(os.path.join(out, "skybox"), exist_ok=True)
    convert(render(star_point, 32), 32, "PNG32:" + os.path.join(out, "star_point.png"),
            ["-strip", "-define", "png:exclude-chunks=date,time"])
    convert(render(planet_glow, 64), 64, os.path.join(out, "planet_billboard.dds"),
            ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=6"])
    write_cube(os.path.join(out, "skybox", "skybox.dds"), 11, (0.35, 0.45, 0.9))
    for i, (seed, hue) in enumerate([(23, (0.8, 0.4, 0.7)), (37, (0.4, 0.8, 0.75)), (51, (0.9, 0.6, 0.35))]):
        write_cube(os.path.join(out, "skybox", f"ub{i}.dds"), seed, hue)


if __name__ == "__main__":
    main()
