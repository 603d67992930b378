#!/usr/bin/env python3
"""Write the model loader's test fixtures below this folder:
    python3 tests/scenegraph/data/make_fixtures.py

- models/ships/testship: a version-2 definition and a glTF file holding every
  node-name convention (lights, thrusters, a label, tags, collision parts, a
  decal, an animated door keyed at 30 ticks per second), two pattern images
  and a two-mesh collision file;
- models/objship: an old-grammar definition of an OBJ file of 2 meshes and
  3 materials (the importer's default one first), none named as in the
  definition.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import gltf_mesh  # noqa: E402

SHIP_MODEL = """version 2
material "hull" {
    diffuse 0.5 0.5 0.5
    use_patterns
}
material "glass" {
    diffuse 0 0 1
    opacity 50
}
lod 100 {
    mesh "testship.gltf"
}
collision "testship_coll.gltf"
anim "door_open" 24 48
"""

OBJ_MODEL = """# old grammar
material first
diffuse 1 0 0
material second
mesh objship.obj
"""

OBJ = """mtllib objship.mtl
o a
v 0 0 0
v 1 0 0
v 0 1 0
vn 0 0 1
usemtl m_one
f 1//1 2//1 3//1
o b
v 0 0 1
v 1 0 1
v 0 1 1
usemtl m_two
f 4//1 5//1 6//1
"""

# The importer adds its default material first: 3 materials for 2 meshes.
MTL = """newmtl m_one
Kd 1 0 0
newmtl m_two
Kd 0 1 0
"""


def png(path, colour):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(colour) * 4 for _ in range(4))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ship(folder):
    w = gltf_mesh.Writer()
    w.material("hull")
    w.material("glass")
    w.material("unknown_material")
    hull = w.mesh(gltf_mesh.cube(2.0, 0))
    glass = w.mesh(gltf_mesh.cube(0.5, 1))
    stray = w.mesh(gltf_mesh.cube(0.25, 2))
    decal = w.mesh(gltf_mesh.cube(0.1, 0))
    pad = w.mesh(gltf_mesh.cube(1.0, 0))
    nodes = [
        w.node("hull", mesh=hull),
        w.node("canopy", mesh=glass, translation=(0, 2, 0)),
        w.node("stray", mesh=stray, translation=(0, -2, 0)),
        w.node("navlight_red_01", translation=(-3, 0, 0)),
        w.node("navlight_green_01", translation=(3, 0, 0)),
        w.node("navlight_pad2_a", translation=(0, 0, 3)),
        w.node("navlight_top", translation=(0, 3, 0)),
        w.node("thruster_linear_back", translation=(0, 0, -3)),
        w.node("thruster_top", translation=(0, 3, 1)),
        w.node("label_name", mesh=stray, translation=(2, 0, 0)),
        w.node("tag_gun", translation=(0, 0, 4)),
        w.node("tag_gun", translation=(0, 0, 5)),
        w.node("entrance_1", translation=(0, -4, 0)),
        w.node("decal_01", mesh=decal, translation=(0, 2.1, 0)),
        w.node("collision_pad1", mesh=pad, translation=(0, -6, 0)),
        w.node("collision_door", mesh=pad, translation=(0, 6, 0)),
    ]
    door_mesh = w.mesh(gltf_mesh.cube(0.3, 0))
    door = w.node("door", mesh=door_mesh, translation=(5, 0, 0))
    nodes.append(door)
    # Keys at 0.5, 1.0, 1.5, 2.0 and 2.5 s; the definition's frames 24-48 are 1 to 2 s.
    w.animation("take", door, [0.5, 1.0, 1.5, 2.0, 2.5], [(5, 0, 0), (5, 1, 0), (5, 2, 0), (5, 3, 0), (5, 4, 0)])
    root = w.node("root", children=nodes)
    with open(os.path.join(folder, "testship.gltf"), "w") as f:
        f.write(w.dumps([root]))

    c = gltf_mesh.Writer()
    a = c.mesh(gltf_mesh.cube(1.0))
    b = c.mesh(gltf_mesh.cube(1.0))
    n1 = c.node("part_a", mesh=a)
    n2 = c.node("part_b", mesh=b, translation=(10, 0, 0))
    with open(os.path.join(folder, "testship_coll.gltf"), "w") as f:
        f.write(c.dumps([n1, n2]))
    with open(os.path.join(folder, "testship.model"), "w") as f:
        f.write(SHIP_MODEL)
    png(os.path.join(folder, "pattern01.png"), (255, 0, 0))
    png(os.path.join(folder, "pattern02_n_s.png"), (0, 255, 0))
    png(os.path.join(folder, "Pattern03.png"), (0, 0, 255))


def objship(folder):
    for name, text in (("objship.obj", OBJ), ("objship.mtl", MTL), ("objship.model", OBJ_MODEL)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


def main():
    for sub, make in (("models/ships/testship", ship), ("models/objship", objship)):
        folder = os.path.join(HERE, sub)
        os.makedirs(folder, exist_ok=True)
        make(folder)


if __name__ == "__main__":
    main()
