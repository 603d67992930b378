// Hyperspace arrival and the galaxy caches around the player.

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "galaxy/GeometryHelpers.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/Space.h"

namespace {

// Both are in sectors along each axis, so they describe cubes: radius 5 loads 11 x 11 x 11 = 1331
// sectors, while systems are dropped only beyond 15. The gap keeps short trips back and forth from
// dropping systems and generating them again.
constexpr int kCacheRadius = 5;
constexpr int kKeepSectors = 15;

vector3d GalacticPosition(const RefCountedPtr<Sector>& sector, const SystemPath& path) {
    // A null sector or an index past its systems gives the origin, not an error.
    if (!sector || path.systemIndex >= sector->systems.size())
        return vector3d(0.0);
    const Sector::SystemRecord& r = sector->systems[path.systemIndex];
    const vector3f p(float(path.sectorX) * Sector::SIZE + r.pos.x,
                     float(path.sectorY) * Sector::SIZE + r.pos.y,
                     float(path.sectorZ) * Sector::SIZE + r.pos.z);
    return vector3d(p);
}

} // namespace

// Computes where and how fast a ship arrives: beside the destination's primary, on a ring
// perpendicular to the line from source to dest, moving along that line. pos comes back in the
// root frame.
void Space::GetHyperspaceExitParams(const SystemPath& source, const SystemPath& dest, vector3d& pos,
                                    vector3d& vel) {
    // A Space whose caches were never filled looks sectors up on its own.
    if (!m_sectorCache)
        m_sectorCache = m_galaxy->GetSectorCache().CreateSlave();
    const vector3d sourcePos = GalacticPosition(m_sectorCache->GetOrGenerate(source.SectorOnly()), source);
    const vector3d destPos = GalacticPosition(m_sectorCache->GetOrGenerate(dest.SectorOnly()), dest);

    Body* primary = nullptr;
    if (dest.IsBodyPath()) {
        Body* b = FindBodyForPath(dest);
        // Climbs from a planet, moon or starport to its star. An ancestor without a body in this
        // Space ends the climb with null, and the search below picks the primary.
        while (b && b->GetSystemBody() && b->GetSystemBody()->GetSuperType() != SUPERTYPE_STAR) {
            SystemBody* parent = b->GetSystemBody()->GetParent();
            b = parent ? FindBodyForPath(parent->GetPath()) : nullptr;
        }
        if (b && b->GetSystemBody())
            primary = b;
    }
    if (!primary)
        for (Body* b : m_bodies)
            if (b->GetSystemBody() && b->GetSystemBody()->type != SystemBodyType::GRAVPOINT) {
                primary = b;
                break;
            }

    const double G = 6.67428e-11;
    double M = 0, R = 0;
    if (primary) {
        const SystemBody* s = primary->GetSystemBody();
        M = s->GetMassInKg();
        R = s->GetSuperType() <= SUPERTYPE_STAR
                ? s->radius.AsDouble() / s->aspectRatio.AsDouble() * SystemBody::SOL_RADIUS
                : s->radius.AsDouble() * SystemBody::EARTH_RADIUS;
    }
    // At distance f the speed sqrt(G * M / f) is exactly 1e5 m/s. For M = 1.989e30 kg, f is about
    // 1.33e10 m.
    const double f = G * M / 1e10;
    // hi is never below lo, even for a huge primary. Without a primary M and R are 0, so D is 0 as
    // well.
    const double lo = 1.1 * R, hi = std::max(1.1 * R, 1.49598e13);
    const double D = f > hi ? hi : std::max(f, lo);

    const vector3d dir = (destPos - sourcePos).Normalized();
    vel = dir;
    const double a = dir.x, b = dir.y, c = dir.z;
    vector3d q;
    // Swaps two components and negates one, which makes the dot product with dir zero. The
    // smallest component is the one left out, so q cannot vanish: (0.6, 0, 0.8) gives (0.8, 0,
    // -0.6).
    if (std::fabs(a) > std::fabs(b))
        q = std::fabs(b) > std::fabs(c) ? vector3d(-b, a, 0) : vector3d(c, 0, -a);
    else
        q = std::fabs(a) > std::fabs(c) ? vector3d(-b, a, 0) : vector3d(0, -c, b);
    q = q.Normalized();
    const vector3d ring = RandomPointInRing(1.0, 1.0);
    pos = q * ring.x + dir.Cross(q) * ring.y;
    // Even the smallest factor, 0.95, leaves 1.045 R when D is at its lower limit, still outside
    // the primary.
    pos = pos * (D * (0.95 + 0.25 * (Cv::rng.Int32() * (1.0 / 4294967296.0))));
    vel = dir * std::sqrt(D > 0 ? G * M / D : 0.0);
    // With no primary (a system of gravity points only) the root origin stands in.
    if (primary)
        pos += primary->GetPositionRelTo(m_rootFrame);
}

void Space::UpdateStarSystemCache(RefCountedPtr<Galaxy> galaxy, const SystemPath* centre) {
    if (!centre)
        return;
    // Copied because the callback below runs later, when the caller's path may be gone.
    const SystemPath c = *centre;
    Galaxy::SectorCache::PathVector paths;
    for (int x = c.sectorX - kCacheRadius; x <= c.sectorX + kCacheRadius; x++)
        for (int y = c.sectorY - kCacheRadius; y <= c.sectorY + kCacheRadius; y++)
            for (int z = c.sectorZ - kCacheRadius; z <= c.sectorZ + kCacheRadius; z++)
                paths.emplace_back(x, y, z);
    auto distance = [&c](const SystemPath& p) {
        const float dx = float(c.sectorX - p.sectorX), dy = float(c.sectorY - p.sectorY),
                    dz = float(c.sectorZ - p.sectorZ);
        return dx * dx + dy * dy + dz * dz;
    };
    // Nearest sectors go first in the request; equal distances keep their x, y, z order.
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const SystemPath& a, const SystemPath& b) { return distance(a) < distance(b); });
    m_sectorCache = galaxy->GetSectorCache().CreateSlave();
    // The slave dies with this Space (or the next call), and its callback with it.
    m_sectorCache->QueueFill(paths, [this, c]() {
        for (auto it = m_starSystemCache->Begin(); it != m_starSystemCache->End();) {
            const SystemPath& p = it->first;
            // One axis too far is enough. With the centre moved from x = 0 to 10, a system at x =
            // -5 stays (15 away); at 11 it goes.
            if (std::abs(p.sectorX - c.sectorX) > kKeepSectors ||
                std::abs(p.sectorY - c.sectorY) > kKeepSectors ||
                std::abs(p.sectorZ - c.sectorZ) > kKeepSectors)
                it = m_starSystemCache->Erase(it);
            else
                ++it;
        }
        Galaxy::StarSystemCache::PathVector systems;
        for (int x = c.sectorX - kCacheRadius; x <= c.sectorX + kCacheRadius; x++)
            for (int y = c.sectorY - kCacheRadius; y <= c.sectorY + kCacheRadius; y++)
                for (int z = c.sectorZ - kCacheRadius; z <= c.sectorZ + kCacheRadius; z++) {
                    // Find only looks the sector up, so one that is absent is skipped rather than
                    // generated here.
                    RefCountedPtr<Sector> sector = m_sectorCache->Find(SystemPath(x, y, z));
                    if (!sector)
                        continue;
                    for (const Sector::SystemRecord& r : sector->systems)
                        systems.push_back(r.GetPath());
                }
        m_starSystemCache->QueueFill(systems, nullptr);
    });
}
