#pragma once

#include "core/Vector3.h"
#include "galaxy/SystemPath.h"

#include <cstddef>
#include <vector>

class Galaxy;

// What the route search needs to know about the player's hyperdrive. The
// game's scripts answer these questions (see LuaHyperdrive); tests answer them
// directly. Main thread only.
class HyperdriveQuery {
public:
    virtual ~HyperdriveQuery() = default;
    // Whether a hyperdrive is installed; asked first and only once.
    virtual bool HasDrive() = 0;
    // The jump range in light years; asked once per search when there is a drive.
    virtual float MaximumRange() = 0;
    // The cost of one jump of that distance (smaller is better). A negative or
    // non-finite answer means the jump cannot be made.
    virtual float Duration(float distanceLy, float rangeLy) = 0;
};

// Plans a chain of hyperspace jumps between two star systems: the systems in
// a corridor round the straight line become the nodes of a shortest-path
// search whose edge costs are the drive's jump durations.
namespace HyperspaceRoute {

enum class Result { Okay, NoDrive, NoValidRoute };

// "OKAY", "NO_DRIVE", "NO_VALID_ROUTE".
const char* ResultName(Result result);

// Corridor half-width round the line, light years.
constexpr float CorridorHalfWidth = 24.0f;
// The farthest destination searched at all, light years: the corridor's
// volume, generated synchronously, grows with the distance.
constexpr float MaxSearchDistance = 500.0f;
// Searches gathering more nodes than this are refused.
constexpr size_t MaxNodes = 6000;

// A system at `point` (light years) is a node only strictly inside the
// corridor round the line through p and q.
bool InCorridor(const vector3f& p, const vector3f& q, const vector3f& point);
// A sector is looked into unless its centre lies more than half-width plus
// one sector edge off the line.
bool SectorNearCorridor(const vector3f& p, const vector3f& q, const vector3f& sectorCentre);

struct Stats {
    size_t nodes = 0;
    size_t sectorsSkipped = 0;
    size_t pairsSkipped = 0;
};

// Fills `route` (left untouched unless the answer is Okay) with the primary
// star of each system to jump to, in jump order; the last entry carries the
// body index of `to`. Paths that do not name an existing system, unreachable
// destinations and searches beyond the limits above are NoValidRoute.
// Sectors and systems missing from the galaxy's caches are generated on the
// calling thread.
Result Search(Galaxy& galaxy, const SystemPath& from, const SystemPath& to, HyperdriveQuery& drive,
              std::vector<SystemPath>& route, Stats* stats = nullptr);

} // namespace HyperspaceRoute
