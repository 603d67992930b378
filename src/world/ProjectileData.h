#pragma once

#include "core/Color.h"

// What a gun fires, as its weapon describes it; bolts and beams copy what
// they need when made.
struct ProjectileData {
    float lifespan = 0.0f; // s
    float damage = 0.0f;
    float length = 0.0f; // m
    float width = 0.0f;  // m
    float speed = 0.0f;  // m/s
    Color4ub color = Color4ub(0, 0, 0, 255);
    bool mining = false;
    bool beam = false;
};
