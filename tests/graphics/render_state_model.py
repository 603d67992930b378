#!/usr/bin/env python3
"""Reference model of the render-state handles pinned in RenderStateCache_test.cpp.

A handle is lookup3's hashword2 over six words (blend mode, cull mode,
primitive type, depth test, depth write, scissor test), both seeds 0, with
the secondary hash (b) in the high half and the primary (c) in the low half.
The enum values are those of the renderer's published tables; lookup3 is the
independent one in tests/core/random_model.py.

    python3 tests/graphics/render_state_model.py
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core'))
from random_model import hashword2  # noqa: E402

BLEND_SOLID = 0
CULL_BACK, CULL_NONE = 0, 2
PRIMITIVE_LINES, PRIMITIVE_TRIANGLES = 1, 4


def handle(blend, cull, primitive, depth_test, depth_write, scissor):
    c, b = hashword2([blend, cull, primitive, int(depth_test), int(depth_write), int(scissor)], 0, 0)
    return (b << 32) | c


def main():
    cases = [
        ('default (solid)', (BLEND_SOLID, CULL_BACK, PRIMITIVE_TRIANGLES, True, True, False)),
        ('scissor test on', (BLEND_SOLID, CULL_BACK, PRIMITIVE_TRIANGLES, True, True, True)),
        ('lines, no culling, no depth write', (BLEND_SOLID, CULL_NONE, PRIMITIVE_LINES, True, False, False)),
    ]
    for what, words in cases:
        print('0x%016xull  %s' % (handle(*words), what))


if __name__ == '__main__':
    main()
