#include "galaxy/Sector.h"

#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyObjectCache.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// glibc keeps freed blocks of up to 128 bytes (by default) in lists of
// their own, unmerged, until the thread whose heap they came from merges
// them all in one walk on a later large request. Sectors made on a worker
// and freed on the main thread left a cube's worth of such blocks for the
// worker's next fill. A larger block is merged with its free neighbours (its
// records' block) as it is freed, and the next fill reuses whole runs.
constexpr size_t kSectorBlockBytes = 160;
} // namespace

void* Sector::operator new(size_t size) {
    return ::operator new(std::max(size, kSectorBlockBytes));
}

void Sector::operator delete(void* block) {
    ::operator delete(block);
}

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
