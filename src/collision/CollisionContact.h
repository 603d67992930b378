#pragma once

#include "core/Vector3.h"

#include <cstdint>

// One contact or ray hit, in the coordinates of the frame that owns the
// collision space. userData1 and userData2 are the owning bodies (opaque
// here); for a mesh contact userData1's edge went into userData2's surface.
struct CollisionContact {
    vector3d pos;
    vector3d normal; // unit normal of the struck surface; zero for a ray on the sphere
    double depth = 0;
    double dist = 0;     // along the edge or ray from its start to the hit
    double timestep = 0; // 0 here; the world's terrain contacts fill it
    int32_t triIdx = -1;
    uint32_t geomFlag = 0; // triangle flags of the contact
    void* userData1 = nullptr;
    void* userData2 = nullptr;
};

// Called once per contact on the colliding thread; the contact lives only
// during the call.
using CollisionCallback = void (*)(CollisionContact*);

// A sphere (a planet's) that collides with the centres of moving geoms and
// stops rays; radius 0 means none.
struct CollisionSphere {
    vector3d centre;
    double radius = 0;
    void* userData = nullptr;
};
