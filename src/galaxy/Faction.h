#pragma once

#include "core/Color.h"
#include "core/DeleteEmitter.h"
#include "core/Fixed.h"
#include "core/RefCounted.h"
#include "galaxy/Sector.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Galaxy;
class Random;

// A political power of the galaxy. Owned by the galaxy's faction registry
// and read-only once registered, so generation reads it on any thread.
class Faction : public DeleteEmitter {
public:
    static constexpr uint32_t NoFactionId = 0xFFFFFFFF;
    // The system index of a claim on a whole sector.
    static constexpr uint32_t WholeSectorClaim = uint32_t(-99);
    // The year game time starts; a faction's reach grows from its founding.
    static constexpr double StartYear = 3200.0;

    struct GovWeight {
        int32_t type;
        int32_t weight;
    };

    explicit Faction(Galaxy* galaxy);
    ~Faction() override;

    // A government type drawn by the weights; 0 without weights (or when
    // they add up to nothing), taking no draw then.
    int32_t ChooseGovernment(Random& rng) const;
    // Sets the home world; a negative system index asks for a search from
    // the hint for a system with starports, one sector at a time, away from
    // (step 1) or towards (step -1) the centre sector.
    void FindHomeworld(int32_t x, int32_t y, int32_t z, int32_t systemIndex, int32_t bodyIndex, int32_t step);
    // The colour a system of this population is shown in.
    Color4ub ColourForPopulation(fixed population, bool fadeByPopulation) const;
    // Light years around the home world that the faction reaches.
    double Radius() const { return (StartYear - foundingDate) * expansionRate; }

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
    std::string militaryName;
    std::string policeName;
    std::string policeShip;
    // Sectors (system index WholeSectorClaim) and systems the faction owns
    // whatever the distances.
    std::vector<SystemPath> claims;
    // Commodity id to the chance in percent that it is illegal here.
    std::map<uint32_t, uint32_t> legality;
    Color4ub colour{204, 204, 204, 128};
    Galaxy* galaxy;
    // A copy of the home system's record, taken at registration, which
    // ownership is measured from; none when the home system does not exist.
    // A copy rather than the home sector itself: a sector holds the galaxy,
    // which holds the faction, and generation on the workers reads it.
    std::optional<Sector::SystemRecord> homeRecord;
};
