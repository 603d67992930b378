#!/usr/bin/env python3
"""Write the cargo container model "cargo" and its decal "corvane".

The container is a 1.2 m crate painted through a three-colour pattern, with
the decal of slot 0 on one side, a label on the top that shows the cargo's
name, and a box of its own as collision mesh.

    tools/make_cargo_model.py            (writes below data/)
"""

import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gltf_mesh  # noqa: E402

DEFINITION = """version 2
# A floating cargo container.
material "cargo" {
    diffuse 1 1 1
    specular 0.3 0.3 0.3
    shininess 40
    use_patterns
}
lod 100 {
    mesh "cargo.gltf"
}
"""

HALF = 0.6


def png(width, height, pixel):
    """An RGB PNG from pixel(x, y) -> (r, g, b)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def pattern(x, y):
    # Red picks the primary colour, green the secondary, blue the trim:
    # stripes across the crate with a trim band at the edges.
    if y < 2 or y > 13:
        return (0, 0, 255)
    return (255, 0, 0) if (x // 4) % 2 == 0 else (0, 255, 0)


def decal(x, y):
    # A ring on a transparent ground, white on the outside, cyan inside.
    dx, dy = x - 31.5, y - 31.5
    d = (dx * dx + dy * dy) ** 0.5
    if 20 <= d <= 28:
        return (255, 255, 255, 255)
    if d < 14:
        return (0, 222, 255, 255)
    return (0, 0, 0, 0)


def quad(half, z, material):
    """One square facing +z at depth z, UVs over it."""
    positions = [(-half, -half, z), (half, -half, z), (half, half, z), (-half, half, z)]
    return {"positions": positions, "normals": [(0, 0, 1)] * 4, "uvs": [(0, 1), (1, 1), (1, 0), (0, 0)],
            "tangents": [(1, 0, 0, 1)] * 4, "indices": [0, 1, 2, 0, 2, 3], "material": material}


def main(data):
    folder = os.path.join(data, "models", "cargo")
    os.makedirs(folder, exist_ok=True)
    w = gltf_mesh.Writer()
    body = w.material("cargo")
    decal_material = w.material("decal_1")
    crate = w.node("cargo_crate", mesh=w.mesh(gltf_mesh.cube(HALF, body)))
    sticker = w.node("decal_side", mesh=w.mesh(quad(0.4, HALF + 0.002, decal_material)))
    label = w.node("label_name", translation=(0, HALF + 0.01, 0))
    collision = w.node("collision_box", mesh=w.mesh(gltf_mesh.cube(HALF, body)))
    with open(os.path.join(folder, "cargo.gltf"), "w") as f:
        f.write(w.dumps([crate, sticker, label, collision]))
    with open(os.path.join(folder, "cargo.model"), "w") as f:
        f.write(DEFINITION)
    with open(os.path.join(folder, "pattern01.png"), "wb") as f:
        f.write(png(16, 16, pattern))

    decals = os.path.join(data, "textures", "decals")
    os.makedirs(decals, exist_ok=True)
    rgba = bytes(c for y in range(64) for x in range(64) for c in decal(x, y))
    subprocess.run(["convert", "-size", "64x64", "-depth", "8", "rgba:-", "-alpha", "set",
                    "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0",
                    os.path.join(decals, "corvane.dds")], input=rgba, check=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data")
