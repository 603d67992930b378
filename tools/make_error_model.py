#!/usr/bin/env python3
"""Write the placeholder model "error": a bright magenta cube of 2 m, drawn
unlit so that it stands out wherever a model could not be loaded.

    tools/make_error_model.py data/models/error
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gltf_mesh  # noqa: E402

DEFINITION = """version 2
# Shown in place of any model that could not be loaded.
material "error" {
    diffuse 1 0 1
    emissive 1 0 1
    unlit
}
lod 100 {
    mesh "error.gltf"
}
"""


def main(folder):
    os.makedirs(folder, exist_ok=True)
    w = gltf_mesh.Writer()
    w.material("error")
    mesh = w.mesh(gltf_mesh.cube(1.0))
    root = w.node("error_cube", mesh=mesh)
    with open(os.path.join(folder, "error.gltf"), "w") as f:
        f.write(w.dumps([root]))
    with open(os.path.join(folder, "error.model"), "w") as f:
        f.write(DEFINITION)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/models/error")
