#!/usr/bin/env python3
"""Write the model-loading benchmark's model "bench_grid": a version-2
definition and a glTF grid of 159 x 159 quads (50 562 triangles).

    tools/make_bench_model.py <data folder>   (writes <folder>/models/bench_grid)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gltf_mesh  # noqa: E402

DEFINITION = """version 2
material "grid" {
    diffuse 0.6 0.6 0.6
}
lod 100 {
    mesh "bench_grid.gltf"
}
"""


def main(root):
    folder = os.path.join(root, "models", "bench_grid")
    os.makedirs(folder, exist_ok=True)
    w = gltf_mesh.Writer()
    w.material("grid")
    node = w.node("grid", mesh=w.mesh(gltf_mesh.grid(159, 100.0)))
    with open(os.path.join(folder, "bench_grid.gltf"), "w") as f:
        f.write(w.dumps([node]))
    with open(os.path.join(folder, "bench_grid.model"), "w") as f:
        f.write(DEFINITION)


if __name__ == "__main__":
    main(sys.argv[1])
