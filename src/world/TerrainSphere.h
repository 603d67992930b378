#pragma once

#include <vector>

#include "core/Matrix4x4.h"
#include "core/Vector3.h"

namespace Graphics {
class Renderer;
}

// The drawn and queried surface of a terrain body, made by the terrain
// library (WorldGame::MakeTerrainSphere) and owned by its body.
class TerrainSphere {
public:
    struct Shadow {
        vector3d centre;
        float srcRadius = 0;
        float lrad = 0;
        float srad = 0;
    };
    virtual ~TerrainSphere() = default;
    // Surface height above the radius at a unit direction, over the radius.
    virtual double GetHeight(const vector3d& dir) const = 0;
    // The largest such height.
    virtual double GetMaxFeatureHeight() const = 0;
    virtual void Render(Graphics::Renderer* renderer, const matrix4x4d& modelView, const vector3d& campos,
                        float radius, const std::vector<Shadow>& shadows) = 0;
    virtual const char* GetHeightFractalName() const { return nullptr; }
    virtual const char* GetColorFractalName() const { return nullptr; }
};
