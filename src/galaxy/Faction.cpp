/*
 * Draws a faction's government, finds its home world and shades its colour by population. The home
 * world search reads sectors and systems through the galaxy's caches, which may generate them, so
 * the galaxy must be usable by then. The other two work on the faction's own fields.
 */
#include "galaxy/Faction.h"

#include "core/Lang.h"
#include "core/Random.h"
#include "galaxy/Galaxy.h"

#include <cmath>
#include <cstdlib>

namespace {
// A search moving away from the centre stops here, also for a hint that is
// already beyond it.
constexpr int32_t SEARCH_BOUND = 90;
} // namespace

Faction::Faction(Galaxy* galaxy_) : name(Lang::NO_CENTRAL_GOVERNANCE), galaxy(galaxy_) {}

Faction::~Faction() = default;

int32_t Faction::ChooseGovernment(Random& rng) const {
    if (govWeights.empty() || govWeightTotal <= 0)
        return 0;
    // The target runs from 1 to the total, and the first running sum to reach it wins: with
    // weights 30 and 70, a target of 30 picks the first and 31 the second.
    const uint32_t target = rng.Int32() % uint32_t(govWeightTotal) + 1;
    int64_t sum = 0;
    for (const GovWeight& w : govWeights) {
        sum += w.weight;
        if (sum >= int64_t(target))
            return w.type;
    }
    return 0;
}

void Faction::FindHomeworld(int32_t x, int32_t y, int32_t z, int32_t systemIndex, int32_t bodyIndex,
                            int32_t step) {
    // The axes move in turn: from (5, -7, 3), step 1 visits (6, -7, 3), (6, -8, 3) and (6, -8, 4).
    // A coordinate of 0 ends the search, even in the hint.
    for (int m = 0; systemIndex < 0; m++) {
        const int32_t c[3] = {x, y, z};
        bool stop = false;
        for (int32_t v : c)
            stop = stop || v == 0 || std::llabs(int64_t(v)) >= SEARCH_BOUND;
        if (stop)
            break;
        RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, y, z));
        for (uint32_t i = 0; sector && i < sector->systems.size(); i++) {
            RefCountedPtr<StarSystem> system =
                galaxy->GetStarSystemCache().GetOrGenerate(SystemPath(x, y, z, i));
            if (!system || system->GetSpaceStations().empty())
                continue;
            systemIndex = int32_t(i);
            std::map<SystemPath, int> stationsPerParent;
            for (const SystemBody* station : system->GetSpaceStations())
                if (station->GetParent())
                    stationsPerParent[station->GetParent()->GetPath()]++;
            // The body with the most stations wins, the lowest path on a tie. If no station has a
            // parent, bodyIndex stays as passed.
            int best = 0;
            for (const auto& [path, count] : stationsPerParent)
                if (count > best) {
                    best = count;
                    bodyIndex = int32_t(path.bodyIndex);
                }
            break;
        }
        if (systemIndex >= 0)
            break;
        int32_t& coord = m % 3 == 0 ? x : m % 3 == 1 ? y : z;
        coord = coord < 0 ? coord - step : coord + step;
    }
    homeworld = SystemPath(x, y, z, uint32_t(systemIndex), uint32_t(bodyIndex));
}

Color4ub Faction::ColourForPopulation(fixed population, bool fadeByPopulation) const {
    Color4ub result = colour;
    double v = 102.0;
    if (population > fixed()) {
        const float p = population.AsFloat();
        const float logP = std::log(float(double(p) / 1.25));
        // A population of 1.25 has logarithm 0, which gives about 220.8 and an alpha of 220.
        v = 255.0 * ((double(logP) + 2.718281828459045) / 5.836563662878555 + double(0.4f));
    } else {
        result = Color4ub(204, 204, 204, 0);
    }
    // Populations far from the middle would leave the byte's range.
    v = v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v;
    result.a = fadeByPopulation ? uint8_t(v) : 255;
    return result;
}
