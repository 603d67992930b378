#include "galaxy/Faction.h"

#include "core/Lang.h"
#include "core/Random.h"

Faction::Faction(Galaxy* galaxy_) : name(Lang::NO_CENTRAL_GOVERNANCE), galaxy(galaxy_) {}

int32_t Faction::ChooseGovernment(Random& rng) const {
    if (govWeights.empty() || govWeightTotal <= 0)
        return 0;
    const uint32_t target = rng.Int32() % uint32_t(govWeightTotal) + 1;
    int64_t sum = 0;
    for (const GovWeight& w : govWeights) {
        sum += w.weight;
        if (sum >= int64_t(target))
            return w.type;
    }
    return 0;
}
