#include "galaxy/Sector.h"

#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyObjectCache.h"

#include <cmath>

Sector::Sector(RefCountedPtr<Galaxy> galaxy, const SystemPath& path, Cache* cache)
    : sx(path.sectorX), sy(path.sectorY), sz(path.sectorZ), m_galaxy(std::move(galaxy)), m_cache(cache) {}

Sector::~Sector() {
    if (m_cache)
        m_cache->Forget(GetPath(), this);
}

namespace {
float DistanceSquared(const Sector::SystemRecord& a, const Sector::SystemRecord& b) {
    // The sector difference is taken in integers first (wide, so that far
    // sectors cannot overflow), then scaled in single precision.
    const float dx = float(int64_t(a.sx) - b.sx) * Sector::SIZE + (a.pos.x - b.pos.x);
    const float dy = float(int64_t(a.sy) - b.sy) * Sector::SIZE + (a.pos.y - b.pos.y);
    const float dz = float(int64_t(a.sz) - b.sz) * Sector::SIZE + (a.pos.z - b.pos.z);
    return (dx * dx + dy * dy) + dz * dz;
}
} // namespace

float Sector::SystemRecord::DistanceBetween(const SystemRecord& a, const SystemRecord& b) {
    return std::sqrt(DistanceSquared(a, b));
}

void Sector::SystemRecord::MarkExplored(ExplorationState state, double time) {
    if (state == explored)
        return;
    if (sector->m_explorationReport)
        sector->m_explorationReport(sector->m_explorationReporterId, this, state, time);
    sector->onExplorationChange.emit(this, state, time);
    explored = state;
    exploredTime = time;
}

float Sector::SystemDistanceSquared(const RefCountedPtr<const Sector>& sectorA, uint32_t indexA,
                                    const RefCountedPtr<const Sector>& sectorB, uint32_t indexB) {
    return DistanceSquared(sectorA->systems.at(indexA), sectorB->systems.at(indexB));
}

float Sector::SystemDistance(const RefCountedPtr<const Sector>& sectorA, uint32_t indexA,
                             const RefCountedPtr<const Sector>& sectorB, uint32_t indexB) {
    return std::sqrt(SystemDistanceSquared(sectorA, indexA, sectorB, indexB));
}

bool Sector::IsInBox(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, int32_t zmin,
                     int32_t zmax) const {
    return xmin <= sx && sx <= xmax && ymin <= sy && sy <= ymax && zmin <= sz && sz <= zmax;
}
