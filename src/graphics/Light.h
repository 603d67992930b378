/*
 * Describes one light as plain values: its kind, a position or direction, a strength and two
 * colours. By default it is a white point light without specular colour.
 */
#pragma once

#include "core/Color.h"
#include "core/Vector3.h"

#include <cstdint>

namespace Graphics {

struct Light {
    enum LightType : int32_t {
        LIGHT_POINT = 0,
        LIGHT_SPOT = 1,
        LIGHT_DIRECTIONAL = 2, // the position holds a direction
    };

    Light() = default;
    // Intensity is not a parameter; it stays 1 until set afterwards.
    Light(LightType type_, const vector3f& position_, Color4ub diffuse_, Color4ub specular_)
        : type(type_), position(position_), diffuse(diffuse_), specular(specular_) {}

    LightType type = LIGHT_POINT;
    vector3f position;
    float intensity = 1.0f;
    Color4ub diffuse = Color4ub(255, 255, 255, 255);
    Color4ub specular = Color4ub(0, 0, 0, 0);
};

} // namespace Graphics
