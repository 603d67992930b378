#pragma once

#include "core/Vector3.h"

// A sphere for the horizon test: a patch's sample spheres against the
// body's unit sphere as occluder.
struct HorizonSphere {
    vector3d centre{0.0, 0.0, 0.0};
    double radius = 1.0;

    // Whether sphere s can be seen from camera past this occluder; a camera
    // at either centre counts as seeing it.
    bool IsVisibleFrom(const vector3d& camera, const HorizonSphere& s) const;
};
