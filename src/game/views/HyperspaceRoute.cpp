/*
 * Finds the cheapest chain of jumps between two systems. Search first settles whether there is a
 * drive and whether both ends exist, then GatherNodes walks the sectors near the straight line and
 * collects candidate systems, with the start kept at index 0. A shortest-path pass prices jumps
 * through the HyperdriveQuery and records predecessors, and the chain is read backwards from the
 * destination into the caller's route.
 */
#include "game/views/HyperspaceRoute.h"

#include "core/Log.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace HyperspaceRoute {

namespace {

// One system the search may pass through.
struct Node {
    SystemPath path;
    // Held so that the sector stays alive for the distance calls of the search, whatever the cache
    // does meanwhile.
    RefCountedPtr<const Sector> sector;
};

vector3f PositionLy(const Sector::SystemRecord& record) {
    return vector3f(float(record.sx) * Sector::SIZE + record.pos.x,
                    float(record.sy) * Sector::SIZE + record.pos.y,
                    float(record.sz) * Sector::SIZE + record.pos.z);
}

// The sector of an existing system, or null.
RefCountedPtr<const Sector> SectorOfSystem(Galaxy& galaxy, const SystemPath& path) {
    if (path.systemIndex == SystemPath::Unset)
        return RefCountedPtr<const Sector>();
    RefCountedPtr<const Sector> sector(galaxy.GetSectorCache().GetOrGenerate(path).Get());
    if (!sector || path.systemIndex >= sector->systems.size())
        return RefCountedPtr<const Sector>();
    return sector;
}

// The path of the system's primary star (the system itself when it has none).
SystemPath PrimaryStarPath(Galaxy& galaxy, const SystemPath& system) {
    RefCountedPtr<StarSystem> starSystem = galaxy.GetStarSystemCache().GetOrGenerate(system.SystemOnly());
    if (starSystem && !starSystem->GetStars().empty())
        return starSystem->GetStars().front()->GetPath();
    return system.SystemOnly();
}

// Gathers the systems of the corridor round the line from `from` to `to`;
// false when there are more than MaxNodes of them.
// `from` is a copy: it usually is nodes[0], which moves as nodes grows.
bool GatherNodes(Galaxy& galaxy, const Node from, const SystemPath& to,
                 const RefCountedPtr<const Sector>& toSector, float limitSq, std::vector<Node>& nodes,
                 Stats& stats) {
    const vector3f p = PositionLy(from.sector->systems[from.path.systemIndex]);
    const vector3f q = PositionLy(toSector->systems[to.systemIndex]);
    // Widens the box by two sectors on every side: sector x from 3 to 7 is scanned as 1 to 9.
    // Without it a line along one axis would get a box a single sector thick.
    const int32_t margin = 2;
    for (int32_t x = std::min(from.path.sectorX, to.sectorX) - margin;
         x <= std::max(from.path.sectorX, to.sectorX) + margin; ++x) {
        for (int32_t y = std::min(from.path.sectorY, to.sectorY) - margin;
             y <= std::max(from.path.sectorY, to.sectorY) + margin; ++y) {
            for (int32_t z = std::min(from.path.sectorZ, to.sectorZ) - margin;
                 z <= std::max(from.path.sectorZ, to.sectorZ) + margin; ++z) {
                const vector3f centre((float(x) + 0.5f) * Sector::SIZE, (float(y) + 0.5f) * Sector::SIZE,
                                      (float(z) + 0.5f) * Sector::SIZE);
                if (!SectorNearCorridor(p, q, centre)) {
                    ++stats.sectorsSkipped;
                    continue;
                }
                RefCountedPtr<const Sector> sector(
                    galaxy.GetSectorCache().GetOrGenerate(SystemPath(x, y, z)).Get());
                for (const Sector::SystemRecord& record : sector->systems) {
                    if (record.IsSameSystem(from.path))
                        continue;
                    // A node must lie within the limit of both ends, which cuts the corridor off
                    // beyond the start and the destination. The destination gets no special entry:
                    // it has to pass these tests like the others.
                    if (Sector::SystemDistanceSquared(from.sector, from.path.systemIndex, sector,
                                                      record.idx) > limitSq)
                        continue;
                    if (Sector::SystemDistanceSquared(toSector, to.systemIndex, sector, record.idx) > limitSq)
                        continue;
                    if (!InCorridor(p, q, PositionLy(record)))
                        continue;
                    // The start counts too, so 6000 nodes in all pass and the next one refuses the
                    // search.
                    if (nodes.size() >= MaxNodes)
                        return false;
                    nodes.push_back(Node{record.GetPath(), sector});
                }
            }
        }
    }
    return true;
}

} // namespace

bool InCorridor(const vector3f& p, const vector3f& q, const vector3f& point) {
    return DistancePointToLine(p, q, point) < CorridorHalfWidth;
}

// A cube's corner lies about 0.87 edges from its centre, so one whole edge of slack keeps sectors
// whose centre is outside but whose systems may be inside. The negated comparison also keeps a
// sector when the distance is NaN.
bool SectorNearCorridor(const vector3f& p, const vector3f& q, const vector3f& sectorCentre) {
    return !(DistancePointToLine(p, q, sectorCentre) - Sector::SIZE > CorridorHalfWidth);
}

const char* ResultName(Result result) {
    switch (result) {
    case Result::Okay:
        return "OKAY";
    case Result::NoDrive:
        return "NO_DRIVE";
    case Result::NoValidRoute:
        return "NO_VALID_ROUTE";
    }
    return "NO_VALID_ROUTE";
}

Result Search(Galaxy& galaxy, const SystemPath& from, const SystemPath& to, HyperdriveQuery& drive,
              std::vector<SystemPath>& route, Stats* statsOut) {
    Stats stats;
    if (!drive.HasDrive())
        return Result::NoDrive;

    const RefCountedPtr<const Sector> fromSector = SectorOfSystem(galaxy, from);
    const RefCountedPtr<const Sector> toSector = SectorOfSystem(galaxy, to);
    if (!fromSector || !toSector)
        return Result::NoValidRoute;

    const float range = drive.MaximumRange();
    const float distSq =
        Sector::SystemDistanceSquared(fromSector, from.systemIndex, toSector, to.systemIndex);
    // Negated so that a NaN distance is refused as well.
    if (!(distSq <= MaxSearchDistance * MaxSearchDistance)) {
        Log::Info("SectorView::AutoRoute, destination {} ly away is beyond the {} ly searched.\n",
                  std::sqrt(distSq), MaxSearchDistance);
        return Result::NoValidRoute;
    }
    // Squared limit: for ends 100 ly apart, 10000 becomes 11000, so a node may be about 104.9 ly
    // from either end.
    const float limitSq = float(1.1 * double(distSq));

    std::vector<Node> nodes;
    nodes.reserve((size_t(std::floor(std::sqrt(limitSq) / Sector::SIZE)) + 2) * 54);
    nodes.push_back(Node{from, fromSector});
    if (!GatherNodes(galaxy, nodes[0], to, toSector, limitSq, nodes, stats)) {
        Log::Info("SectorView::AutoRoute, more than {} systems to search; refused.\n", MaxNodes);
        if (statsOut)
            *statsOut = stats;
        return Result::NoValidRoute;
    }
    stats.nodes = nodes.size();
    Log::InfoPrintf(
        "SectorView::AutoRoute, nodes to search = %lu, earlied out sector distance from line: %lu times.\n",
        (unsigned long)nodes.size(), (unsigned long)stats.sectorsSkipped);

    // Dijkstra over all pairs; unvisited nodes are scanned in index order so
    // that ties go to the lowest index and a route repeats exactly.
    const size_t n = nodes.size();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> cost(n, infinity);
    std::vector<size_t> previous(n, 0);
    std::vector<char> visited(n, 0);
    cost[0] = 0.0f;
    const double rangeSq = double(range) * double(range);
    // Each round settles one node, so while remaining is above zero there is an unvisited one and
    // u ends below n.
    for (size_t remaining = n; remaining > 0; --remaining) {
        size_t u = n;
        for (size_t i = 0; i < n; ++i)
            if (!visited[i] && (u == n || cost[i] < cost[u]))
                u = i;
        // Everything left is unreachable.
        if (cost[u] == infinity)
            break;
        visited[u] = 1;
        // The cheapest unvisited node is final, so once that is the destination no later round
        // could improve it.
        if (nodes[u].path.IsSameSystem(to))
            break;
        for (size_t v = 0; v < n; ++v) {
            if (visited[v])
                continue;
            const double dx = double(nodes[v].path.sectorX) - nodes[u].path.sectorX;
            const double dy = double(nodes[v].path.sectorY) - nodes[u].path.sectorY;
            const double dz = double(nodes[v].path.sectorZ) - nodes[u].path.sectorZ;
            // Cheap test on sector offsets before the drive is asked. With a range of 16, rangeSq
            // is 256: five sectors apart on one axis gives 200 and goes on, six gives 288 and is
            // skipped.
            if ((dx * dx + dy * dy + dz * dz) * 8.0 > rangeSq) {
                ++stats.pairsSkipped;
                continue;
            }
            const float dist = Sector::SystemDistance(nodes[u].sector, nodes[u].path.systemIndex,
                                                      nodes[v].sector, nodes[v].path.systemIndex);
            // The distance is not compared with the range here; the drive refuses a jump by its
            // answer. Dropping negative costs also keeps settled nodes final.
            const float w = drive.Duration(dist, range);
            if (!std::isfinite(w) || w < 0.0f)
                continue;
            // Strictly greater, so of two equal costs the predecessor found first stays.
            if (cost[v] > cost[u] + w) {
                cost[v] = cost[u] + w;
                previous[v] = u;
            }
        }
    }
    Log::InfoPrintf("SectorView::AutoRoute, total times that nodes were skipped = %lu\n",
                    (unsigned long)stats.pairsSkipped);
    if (statsOut)
        *statsOut = stats;

    size_t i = 0;
    while (i < n && !nodes[i].path.IsSameSystem(to))
        ++i;
    if (i == n || cost[i] == infinity)
        return Result::NoValidRoute;

    std::vector<SystemPath> found;
    // Walks back to the start, which is left out: with 7 reached from 3 and 3 from 0, found holds
    // 7 then 3 and the route gets 3 then 7. When both ends are the same system, found stays empty
    // and the answer is still Okay.
    for (; i != 0; i = previous[i])
        found.push_back(PrimaryStarPath(galaxy, nodes[i].path));
    if (!found.empty())
        found.front().bodyIndex = to.bodyIndex;
    // Appended behind whatever the route already holds.
    route.insert(route.end(), found.rbegin(), found.rend());
    return Result::Okay;
}

} // namespace HyperspaceRoute
