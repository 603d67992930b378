#!/usr/bin/env python3
"""Write the city building models under data/models/buildings/: plain boxes
standing on the ground (origin at the foot), each with a box of its own as
collision mesh; some painted through a three-colour pattern, some with a
looping "idle" animation.

    tools/make_building_models.py            (writes below data/)
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gltf_mesh  # noqa: E402

# name: (width x, height, depth z, patterned, idle part (width, height) or None)
BUILDINGS = {
    "city_tower": (30.0, 120.0, 30.0, True, None),
    "city_block": (90.0, 40.0, 40.0, True, None),
    "city_silo": (35.0, 50.0, 35.0, False, (20.0, 6.0)),
    "city_factory": (90.0, 30.0, 90.0, True, (10.0, 25.0)),
    "city_spire": (15.0, 160.0, 15.0, True, None),
    "city_shack": (20.0, 10.0, 20.0, False, None),
}


def box(sx, sy, sz, y0, material):
    """A box sx x sy x sz with its base at height y0, centred on x and z."""
    m = gltf_mesh.cube(0.5, material)
    m["positions"] = [(x * sx, (y + 0.5) * sy + y0, z * sz) for x, y, z in m["positions"]]
    return m


def png(width, height, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def pattern(x, y):
    # Floors in the primary colour, window bands in the secondary, a trim
    # band at the top and bottom.
    if y < 2 or y > 13:
        return (0, 0, 255)
    return (0, 255, 0) if y % 4 == 1 else (255, 0, 0)


def definition(name, patterned, idle):
    lines = ["version 2", "# A city building.", 'material "%s" {' % name, "    diffuse 0.8 0.8 0.8",
             "    specular 0.2 0.2 0.2", "    shininess 20"]
    if patterned:
        lines.append("    use_patterns")
    lines += ["}", "lod 100 {", '    mesh "%s.gltf"' % name, "}"]
    if idle:
        # Four seconds at 24 frames a second.
        lines.append('anim "idle" 0 96')
    lines.append("")
    return "\n".join(lines)


def main(data):
    for name, (sx, sy, sz, patterned, idle) in BUILDINGS.items():
        folder = os.path.join(data, "models", "buildings", name)
        os.makedirs(folder, exist_ok=True)
        w = gltf_mesh.Writer()
        material = w.material(name)
        nodes = [w.node(name + "_body", mesh=w.mesh(box(sx, sy, sz, 0.0, material)))]
        if idle:
            pw, ph = idle
            part = w.node(name + "_lift", mesh=w.mesh(box(pw, ph, pw, 0.0, material)), translation=(0, sy, 0))
            w.animation("idle", part, [0.0, 2.0, 4.0], [(0, sy, 0), (0, sy + ph, 0), (0, sy, 0)])
            nodes.append(part)
        nodes.append(w.node("collision_" + name, mesh=w.mesh(box(sx, sy, sz, 0.0, material))))
        with open(os.path.join(folder, name + ".gltf"), "w") as f:
            f.write(w.dumps(nodes))
        with open(os.path.join(folder, name + ".model"), "w") as f:
            f.write(definition(name, patterned, idle))
        if patterned:
            with open(os.path.join(folder, "pattern01.png"), "wb") as f:
                f.write(png(16, 16, pattern))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data")
