"""Write small glTF 2.0 files (one embedded base64 buffer) for models.

Used by the model data and test fixture scripts. A mesh is a dict with
"positions", "normals", "uvs" (optional), "tangents" (optional, xyzw) and
"indices"; a node is a dict with "name", optional "mesh" (index), "matrix"
(16 floats, column-major), "translation" and "children" (indices).
"""

import base64
import json
import struct


def cube(half=1.0, material=0):
    """A cube of 24 vertices, one normal per face, UVs over each face."""
    positions, normals, uvs, tangents, indices = [], [], [], [], []
    faces = [((1, 0, 0), (0, 0, -1)), ((-1, 0, 0), (0, 0, 1)), ((0, 1, 0), (1, 0, 0)),
             ((0, -1, 0), (1, 0, 0)), ((0, 0, 1), (1, 0, 0)), ((0, 0, -1), (-1, 0, 0))]
    for normal, tangent in faces:
        n = normal
        t = tangent
        b = (n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0])
        base = len(positions)
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            positions.append(tuple(half * (n[i] + su * t[i] + sv * b[i]) for i in range(3)))
            normals.append(n)
            uvs.append(((su + 1) / 2, (sv + 1) / 2))
            tangents.append(t + (1.0,))
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"positions": positions, "normals": normals, "uvs": uvs, "tangents": tangents,
            "indices": indices, "material": material}


def grid(n, size=10.0, material=0):
    """A flat grid of n x n quads (2 n^2 triangles) with a bump per vertex."""
    positions, normals, uvs, indices = [], [], [], []
    for j in range(n + 1):
        for i in range(n + 1):
            x = size * (i / n - 0.5)
            z = size * (j / n - 0.5)
            y = 0.01 * (((i * 7 + j * 13) % 17) - 8)
            positions.append((x, y, z))
            normals.append((0.0, 1.0, 0.0))
            uvs.append((i / n, j / n))
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            b, c, d = a + 1, a + n + 2, a + n + 1
            indices += [a, d, c, a, c, b]
    return {"positions": positions, "normals": normals, "uvs": uvs, "indices": indices, "material": material}


class Writer:
    def __init__(self):
        self.blob = bytearray()
        self.views, self.accessors, self.meshes, self.nodes = [], [], [], []
        self.materials, self.animations = [], []

    def _accessor(self, values, kind, component, fmt, width, target=None, minmax=False):
        while len(self.blob) % 4:
            self.blob.append(0)
        offset = len(self.blob)
        for v in values:
            self.blob += struct.pack("<" + fmt * width, *(v if width > 1 else (v,)))
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(self.blob) - offset}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(values), "type": kind}
        if minmax:
            acc["min"] = [min(v[i] for v in values) for i in range(width)]
            acc["max"] = [max(v[i] for v in values) for i in range(width)]
        self.accessors.append(acc)
        return len(self.accessors) - 1

    def material(self, name):
        self.materials.append({"name": name})
        return len(self.materials) - 1

    def mesh(self, m, mode=4):
        attrs = {"POSITION": self._accessor(m["positions"], "VEC3", 5126, "f", 3, 34962, True),
                 "NORMAL": self._accessor(m["normals"], "VEC3", 5126, "f", 3, 34962)}
        if m.get("uvs"):
            attrs["TEXCOORD_0"] = self._accessor(m["uvs"], "VEC2", 5126, "f", 2, 34962)
        if m.get("tangents"):
            attrs["TANGENT"] = self._accessor(m["tangents"], "VEC4", 5126, "f", 4, 34962)
        prim = {"attributes": attrs, "mode": mode,
                "indices": self._accessor(m["indices"], "SCALAR", 5125, "I", 1, 34963)}
        if m.get("material") is not None and self.materials:
            prim["material"] = m["material"]
        self.meshes.append({"primitives": [prim]})
        return len(self.meshes) - 1

    def node(self, name, mesh=None, translation=None, children=None, rotation=None, scale=None):
        node = {"name": name}
        if mesh is not None:
            node["mesh"] = mesh
        if translation:
            node["translation"] = list(translation)
        if rotation:
            node["rotation"] = list(rotation)
        if scale:
            node["scale"] = list(scale)
        if children:
            node["children"] = list(children)
        self.nodes.append(node)
        return len(self.nodes) - 1

    def animation(self, name, node, times, translations):
        """A translation channel of `node`, key times in seconds."""
        t = self._accessor(times, "SCALAR", 5126, "f", 1, minmax=False)
        self.accessors[t]["min"] = [min(times)]
        self.accessors[t]["max"] = [max(times)]
        v = self._accessor(translations, "VEC3", 5126, "f", 3)
        self.animations.append({"name": name, "samplers": [{"input": t, "output": v, "interpolation": "LINEAR"}],
                                "channels": [{"sampler": 0, "target": {"node": node, "path": "translation"}}]})

    def rotation_animation(self, name, nodes, times, rotations):
        """One animation turning each of `nodes` through the same rotations
        (quaternions x, y, z, w), key times in seconds."""
        t = self._accessor(times, "SCALAR", 5126, "f", 1, minmax=False)
        self.accessors[t]["min"] = [min(times)]
        self.accessors[t]["max"] = [max(times)]
        v = self._accessor(rotations, "VEC4", 5126, "f", 4)
        self.animations.append({"name": name, "samplers": [{"input": t, "output": v, "interpolation": "LINEAR"}],
                                "channels": [{"sampler": 0, "target": {"node": n, "path": "rotation"}}
                                             for n in nodes]})

    def dumps(self, roots):
        data = base64.b64encode(bytes(self.blob)).decode("ascii")
        doc = {"asset": {"version": "2.0", "generator": "corvane tools"}, "scene": 0,
               "scenes": [{"nodes": list(roots)}], "nodes": self.nodes, "meshes": self.meshes,
               "accessors": self.accessors, "bufferViews": self.views,
               "buffers": [{"byteLength": len(self.blob),
                            "uri": "data:application/octet-stream;base64," + data}]}
        if self.materials:
            doc["materials"] = self.materials
        if self.animations:
            doc["animations"] = self.animations
        return json.dumps(doc, indent=1, sort_keys=True) + "\n"
