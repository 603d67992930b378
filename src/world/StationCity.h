#pragma once

#include "core/Matrix4x4.h"

class Body;
namespace Graphics {
class Renderer;
}

// The city round a surface starport, made by the terrain library
// (WorldGame::MakeCity) on the station's first draw and owned by the
// station, which outlives nothing it holds; the planet outlives it. Main
// thread only.
class StationCity {
public:
    virtual ~StationCity() = default;
    // Draws the buildings in view; viewTransform maps the station's frame to
    // camera space, the renderer's projection is the camera's.
    virtual void Render(Graphics::Renderer* renderer, const Body* station,
                        const matrix4x4d& viewTransform) = 0;
    // Runs the buildings' idle animations on by one physics step of `step`
    // game seconds; the station calls it from its own step.
    virtual void AdvanceAnimations(float step) = 0;
    // The city's reach from the station's centre, which the station takes as
    // its own clip radius.
    virtual float GetClipRadius() const = 0;
};
