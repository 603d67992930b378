#pragma once
// A dynamic body that draws nothing: the physics and weapons tests' stand-in
// for a ship hull.

#include "world/DynamicBody.h"

class BareDynamicBody : public DynamicBody {
public:
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};
