#pragma once

#include "core/RefCounted.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

class Galaxy;
class GalaxyGenerator;
class Random;
class Sector;

// Per-build record handed to every sector stage of one build.
struct SectorGenerationFlags {
    // The sector lies in the hand-made core: no random systems.
    bool customOnly = false;
    // Systems in the sector after the custom stage; these are never replaced.
    int32_t customSystemCount = 0;
};

// One step of a generator pipeline, with its part of a save game.
class GalaxyGeneratorStage {
public:
    virtual ~GalaxyGeneratorStage() = default;
    virtual void ToJson(nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) {}
    virtual void FromJson(const nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) {}

protected:
    friend class GalaxyGenerator;
    GalaxyGenerator* m_galaxyGenerator = nullptr;
};

// A stage that adds to a new sector. Returning false ends the build.
class SectorGeneratorStage : public GalaxyGeneratorStage {
public:
    virtual bool Run(Random& rng, RefCountedPtr<Galaxy> galaxy, RefCountedPtr<Sector> sector,
                     SectorGenerationFlags* flags) = 0;
};
