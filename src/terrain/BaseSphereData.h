#pragma once

#include "core/Matrix4x4.h"
#include "galaxy/SystemBody.h"
#include "world/TerrainSphere.h"

#include <cstdint>
#include <vector>

// The per-draw block the sphere shaders read for scattering and eclipses,
// laid out by std140 rules exactly as they declare "BaseSphereData".
struct BaseSphereData {
    float centre[3];     // body centre in view space, in body radii
    float surfaceRadius; // metres
    float inverseRadius; // 1 / radius in metres
    float outerRadius;   // atmosphere radius, in body radii
    float density;
    float inverseScaleHeight;
    float colour[4];
    float rayleigh[3];
    float pad0;
    float mie[3];
    float pad1;
    float rayleighScaleHeight;
    float mieScaleHeight;
    float pad2[2];
    // Lane i is shadow i; only the first three lanes are used.
    float shadowCentreX[4];
    float shadowCentreY[4];
    float shadowCentreZ[4];
    float occluderRadius[4];
    float lightRadius[4];
    float occluderOverLight[4];
};
static_assert(sizeof(BaseSphereData) == 192, "the shaders' block is 192 bytes");

// The shadows the block has room for.
constexpr size_t kMaxBlockShadows = 3;

// Fills the block for a draw: transform maps body space (in metres) to view
// space, radius is the body's in metres, shadows are in body radii. Pure.
BaseSphereData MakeBaseSphereData(const matrix4x4d& transform, float radius,
                                  const std::vector<TerrainSphere::Shadow>& shadows,
                                  const AtmosphereParameters& ap);
