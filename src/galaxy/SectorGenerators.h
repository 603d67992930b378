#pragma once

#include "galaxy/GalaxyGeneratorStage.h"

#include <cstdint>

class CustomSystem;

// The exploration settings of "galaxy.ini" in the user folder, written with
// the defaults when missing. Read when a stage is made.
struct GalaxyExplorationSettings {
    int32_t exploredMax;
    int32_t exploredMin;
    int32_t exploredMix;

    static GalaxyExplorationSettings Load();
};

// Sector stages that share the rule deciding which systems start explored.
class SectorExplorationStage : public SectorGeneratorStage {
protected:
    SectorExplorationStage();

    // Whether system `index` of the sector starts explored; may draw once.
    bool ExploredAtStart(Random& rng, const Galaxy& galaxy, const Sector& sector, uint32_t index) const;
    // A record for a custom system, appended or put in place of system `index`.
    void PlaceCustomSystem(Random& rng, const Galaxy& galaxy, Sector& sector, const CustomSystem& cs,
                           uint32_t index) const;

    int32_t m_exploredMax;
    int32_t m_exploredMin;
    int32_t m_exploredMix;
};

// Marks the hand-made core of the galaxy and adds the custom systems that do
// not replace random ones.
class SectorCustomSystemsGenerator : public SectorExplorationStage {
public:
    explicit SectorCustomSystemsGenerator(int32_t customOnlyHalfSize)
        : m_customOnlyHalfSize(customOnlyHalfSize) {}
    bool Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy, const RefCountedPtr<Sector>& sector,
             SectorGenerationFlags* flags) override;

private:
    int32_t m_customOnlyHalfSize;
};

// Adds the random systems: how many, where, their stars, names and seeds.
class SectorRandomSystemsGenerator : public SectorExplorationStage {
public:
    bool Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy, const RefCountedPtr<Sector>& sector,
             SectorGenerationFlags* flags) override;
};

// Lets custom systems take the place of random systems by index.
class SectorOverrideSystemsGenerator : public SectorExplorationStage {
public:
    bool Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy, const RefCountedPtr<Sector>& sector,
             SectorGenerationFlags* flags) override;
};
