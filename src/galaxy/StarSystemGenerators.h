#pragma once

#include "galaxy/GalaxyGeneratorStage.h"
#include "galaxy/StarSystem.h"

#include <string>
#include <vector>

class CustomSystem;
class CustomSystemBody;

// Copies what the sector decided about the system: names, place, seed,
// faction and exploration.
class StarSystemFromSectorGenerator : public StarSystemGeneratorStage {
public:
    bool Run(Random& rng, RefCountedPtr<Galaxy> galaxy, RefCountedPtr<const Sector> sector,
             RefCountedPtr<StarSystem::GeneratorAPI> system, SystemGenerationFlags* flags) override;
};

// Helpers shared by the stages that build and populate bodies.
class StarSystemLegacyGeneratorBase : public StarSystemGeneratorStage {
public:
    // Hill-sphere radius in AU, as a 16.48 value; 0 for stars and gravity points.
    static int64_t HillRadius(const SystemBody* body);
    // Kelvin at `distance` AU from `star`, with the light of every other star.
    static int32_t EquilibriumTemperature(const StarSystem* system, const SystemBody* star, fixed distance,
                                          fixed albedo, fixed greenhouse);
};

// Applies a hand-made definition, with its body tree when it has one.
class StarSystemCustomGenerator : public StarSystemLegacyGeneratorBase {
public:
    bool Run(Random& rng, RefCountedPtr<Galaxy> galaxy, RefCountedPtr<const Sector> sector,
             RefCountedPtr<StarSystem::GeneratorAPI> system, SystemGenerationFlags* flags) override;

    // True when it built the body tree.
    static bool ApplyCustomSystem(RefCountedPtr<StarSystem::GeneratorAPI> system, const CustomSystem* custom);
    static void CustomGetKidsOf(RefCountedPtr<StarSystem::GeneratorAPI> system, SystemBody* parent,
                                const std::vector<std::unique_ptr<CustomSystemBody>>& children);
};

// Builds the stars of the sector record and forms planets and moons.
class StarSystemRandomGenerator : public StarSystemLegacyGeneratorBase {
public:
    bool Run(Random& rng, RefCountedPtr<Galaxy> galaxy, RefCountedPtr<const Sector> sector,
             RefCountedPtr<StarSystem::GeneratorAPI> system, SystemGenerationFlags* flags) override;

    static void FillStar(SystemBody* body, SystemBodyType::BodyType type, Random& rand);
    static void FillStarLighterThan(SystemBody* body, SystemBodyType::BodyType type, fixed maxMass,
                                    Random& rand);
    static void PairOrbit(SystemBody* a, SystemBody* b, fixed minDist, Random& rand);
    static void FormPlanets(StarSystem::GeneratorAPI* system, SystemBody* primary, Random& rand);
    static void ClassifyPlanet(StarSystem::GeneratorAPI* system, SystemBody* body, Random& rand);

    struct Disc {
        fixed density, inner, outer;
    };
    static Disc ProtoDisc(Random& discRand, const StarSystem* system, const SystemBody* primary);
    static SystemBody* TryPlanet(Random& rand, StarSystem::GeneratorAPI* system, SystemBody* primary,
                                 fixed pos, fixed outer, fixed density);
};

// Settles the human side: population, trade, government, legality,
// starports and the economy type.
class PopulateStarSystemGenerator : public StarSystemLegacyGeneratorBase {
public:
    bool Run(Random& rng, RefCountedPtr<Galaxy> galaxy, RefCountedPtr<const Sector> sector,
             RefCountedPtr<StarSystem::GeneratorAPI> system, SystemGenerationFlags* flags) override;

    static void PopulateBody(SystemBody* body, StarSystem::GeneratorAPI* system, fixed& total);
    static void SetGovernment(const Sector* sector, StarSystem::GeneratorAPI* system, fixed totalPop);
    static void SetCommodityLegality(StarSystem::GeneratorAPI* system);
    static void PickEconomyType(StarSystem::GeneratorAPI* system);
    static void PlaceStations(SystemBody* body, StarSystem::GeneratorAPI* system);
    static void PlaceOnSurface(SystemBody* port, std::vector<int64_t>& latitudes);
    static std::string UniqueStationName(SystemBody* port, const StarSystem* system, Random& nameGen);
};

// Random helpers of the generators, with their exact draws, and the
// constants and fixed-point arithmetic they share.
namespace GeneratorMath {
inline constexpr fixed ONE = fixed::FromInt(1);
// The radii of the sun and of the earth in AU, and pi.
inline constexpr fixed SOL_RADIUS_AU(0x01310000);
inline constexpr fixed EARTH_RADIUS_AU(0x30000);
inline constexpr fixed PI_FIXED(0x3243F6A86);
// Earth masses per solar mass.
inline constexpr int64_t EARTH_MASSES_PER_SOL = 332998;

// x * n on the raw value, wrapping on overflow.
inline fixed Times(fixed x, int64_t n) {
    return fixed(int64_t(uint64_t(x.v) * uint64_t(n)));
}

// Three draws summed into one raw value, scaled to [-1, 1).
fixed SFixed(Random& rand);
// floor(sqrt(raw x * 2^32)): the 32.32 square root rounded down.
fixed Sqrt(fixed x);
// |x|.
inline fixed Abs(fixed x) {
    return x.v < 0 ? -x : x;
}
} // namespace GeneratorMath

// The metallicity a star type lends to the planets around it.
fixed StarMetallicityOf(int32_t type);
