#pragma once

#include "core/Color.h"
#include "core/DeleteEmitter.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Galaxy;
class Random;

// A political power of the galaxy. Owned by the galaxy's faction registry
// and read-only once registered, so generation reads it on any thread.
class Faction : public DeleteEmitter {
public:
    static constexpr uint32_t NoFactionId = 0xFFFFFFFF;

    struct GovWeight {
        int32_t type;
        int32_t weight;
    };

    explicit Faction(Galaxy* galaxy);

    // A government type drawn by the weights; 0 without weights (or when
    // they add up to nothing), taking no draw then.
    int32_t ChooseGovernment(Random& rng) const;

    uint32_t id = NoFactionId;
    std::string name;
    std::string shortDescription;
    std::string description;
    std::vector<GovWeight> govWeights;
    int32_t govWeightTotal = 0;
    bool hasHomeworld = false;
    SystemPath homeworld{0, 0, 0};
    double foundingDate = 0.0;
    double expansionRate = 0.0;
    // Commodity id to the chance in percent that it is illegal here.
    std::map<uint32_t, uint32_t> legality;
    Color4ub colour{204, 204, 204, 128};
    Galaxy* galaxy;
};
