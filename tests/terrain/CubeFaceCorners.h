#pragma once

#include "core/Vector3.h"

// The corners of the cube face around +z, as unit vectors, in the patches'
// corner order.
inline const vector3d kFace[4] = {vector3d(1, 1, 1).Normalized(), vector3d(-1, 1, 1).Normalized(),
                                  vector3d(-1, -1, 1).Normalized(), vector3d(1, -1, 1).Normalized()};
