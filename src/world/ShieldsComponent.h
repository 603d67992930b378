#pragma once

#include "graphics/Material.h"
#include "scenegraph/Shields.h"
#include "scenegraph/StaticGeometry.h"
#include "world/BodyComponentDB.h"

// A ship's shields are the body component "Shields"; include this wherever
// a body's Shields are added or looked up.
template <>
struct ComponentTypeId<Shields> {
    static constexpr uint64_t value = 0xf60df5d48af65370ULL;
};
