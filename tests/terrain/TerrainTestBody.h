#pragma once

#include "galaxy/SystemBody.h"
#include "terrain/Terrain.h"

#include <memory>

// A free-standing body (no star system) with Earth's radius and mass, for
// building terrains in tests.
inline std::unique_ptr<SystemBody> MakeBody(SystemBodyType::BodyType type, uint32_t seed) {
    auto body = std::make_unique<SystemBody>(SystemPath(1, -2, 3, 4, 5), nullptr);
    body->type = type;
    body->seed = seed;
    body->name = "Testbody";
    body->radius = fixed(int64_t(1) << 32);
    body->mass = fixed(int64_t(1) << 32);
    body->volcanicity = fixed(int64_t(0x80000000));
    body->metallicity = fixed(int64_t(0xC0000000));
    body->life = fixed(int64_t(0x40000000));
    return body;
}

inline RefCountedPtr<Terrain> Instance(const SystemBody& body) {
    return RefCountedPtr<Terrain>(Terrain::InstanceTerrain(&body));
}
