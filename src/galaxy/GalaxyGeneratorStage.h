#pragma once

#include "core/RefCounted.h"
#include "galaxy/StarSystem.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

class Galaxy;
class GalaxyGenerator;
class Random;
class Sector;
class StarSystem;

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
    virtual bool Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy, const RefCountedPtr<Sector>& sector,
                     SectorGenerationFlags* flags) = 0;
};

// Per-build record handed to every star-system stage of one build.
struct SystemGenerationFlags {
    // The custom stage built the body tree: no random bodies.
    bool hasCustomBodies = false;
};

// A stage that fills a new star system. Returning false ends the build.
class StarSystemGeneratorStage : public GalaxyGeneratorStage {
public:
    virtual bool Run(Random& rng, RefCountedPtr<Galaxy> galaxy, RefCountedPtr<const Sector> sector,
                     RefCountedPtr<StarSystem::GeneratorAPI> system, SystemGenerationFlags* flags) = 0;
};
