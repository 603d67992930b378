#pragma once

#include "core/Matrix4x4.h"
#include "core/Vector3.h"
#include "graphics/Renderer.h"

#include <cstdint>
#include <vector>

namespace Graphics {

// Creates the window and the renderer through the factory registered for the
// settings' renderer type, choosing a size from the display when none is set,
// and writes the renderer report "opengl.txt" into the user folder. Only the
// first call makes a renderer; later calls answer null.
Renderer* Init(Renderer::Settings& settings);

// Window pixel position and depth of a point under the renderer's viewport,
// projection and transform.
vector3d ProjectToScreen(const Renderer* renderer, const vector3d& point);

struct VideoMode {
    int32_t width;
    int32_t height;

    bool operator==(const VideoMode& other) const = default;
};

// The sizes the displays offer, each once, in display order and then in the
// order SDL lists them; 800 x 600 when there is no display, empty when the
// query fails.
std::vector<VideoMode> GetAvailableVideoModes();

// Keeps 2 tan(fov / 2) of the vertical field of view in degrees and returns it.
float SetFov(float fovDegrees);
// The factor of the last SetFov; 1 before the first.
float GetFovFactor();

// Position of a point across the viewport (0..1) and its depth, for a
// combined projection and model-view matrix whose w comes from z alone.
vector3f ProjectNormalized(const vector3f& point, const matrix4x4f& combined);

// A reversed-depth perspective projection: the near plane maps to depth 1,
// the far plane to 0. The field of view is in radians, vertical unless
// horizontal is set.
matrix4x4f PerspectiveMatrix(float fovRadians, float aspect, float nearZ, float farZ, bool horizontal);

} // namespace Graphics

namespace Cv {
// The renderer of the window; null in headless runs. Set by the application.
extern Graphics::Renderer* renderer;
} // namespace Cv
