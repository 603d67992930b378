#pragma once

#include "core/Vector3.h"

#include <cstdint>

struct GeoPatchData;

// One vertex of a patch mesh (POSITION, NORMAL, DIFFUSE, UV0): the position
// relative to the patch's bound centre in unit-radius space.
struct GeoPatchVertex {
    float position[3];
    float normal[3];
    uint8_t colour[4];
    float uv[2];
};
static_assert(sizeof(GeoPatchVertex) == 36, "patch vertices are 36 bytes");

// Fills the e x e vertices (e = data.n + 2) of a patch mesh: the data grid
// inside, a skirt one step outside every edge a hair below the lowest
// interior vertex, and corners copied from their neighbours. Answers the
// bound radius grown to cover every interior vertex.
double FillPatchVertices(const vector3d corners[4], const vector3d& boundCentre, const GeoPatchData& data,
                         double step, double boundRadius, GeoPatchVertex* out);
