/*
 * Keeps the factions and decides which one owns a system. Insert links waiting custom systems to
 * the new faction, copies its home system's record and files the faction under the octants of
 * space its reach touches. FindOwningFaction then goes through the list of a single octant instead
 * of all factions. Registration order matters, because it settles ties between owners.
 */
#include "galaxy/FactionRegistry.h"

#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/Galaxy.h"

#include <algorithm>
#include <cmath>
#include <limits>

FactionRegistry* FactionRegistry::s_loadingRegistry = nullptr;

namespace {
int OctantOf(int32_t x, int32_t y, int32_t z) {
    // One bit per axis, with 0 on the non-negative side: sector (-1, 0, 5) gives 0 + 2 + 1 = 3.
    return 4 * (x >= 0) + 2 * (y >= 0) + (z >= 0);
}
} // namespace

FactionRegistry::~FactionRegistry() {
    m_loaded = false;
    // Custom systems still waiting for a link must not reach a dead registry.
    for (auto& [name, systems] : m_pendingSystems)
        for (CustomSystem* system : systems)
            system->pendingIn = nullptr;
    m_factions.clear();
    m_byName.clear();
}

Faction* FactionRegistry::FindByName(const std::string& name) {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? &m_noFaction : it->second;
}

void FactionRegistry::AddPendingSystem(CustomSystem* system, const std::string& factionName) {
    m_pendingSystems[factionName].push_back(system);
    system->pendingIn = this;
}

void FactionRegistry::RemovePendingSystem(CustomSystem* system, const std::string& factionName) {
    auto it = m_pendingSystems.find(factionName);
    if (it == m_pendingSystems.end())
        return;
    auto& list = it->second;
    auto found = std::find(list.begin(), list.end(), system);
    if (found != list.end())
        list.erase(found);
    system->pendingIn = nullptr;
}

void FactionRegistry::Insert(std::unique_ptr<Faction> owned) {
    Faction* faction = owned.get();
    m_factions.push_back(std::move(owned));
    m_byName[faction->name] = faction;
    if (auto it = m_pendingSystems.find(faction->name); it != m_pendingSystems.end()) {
        for (CustomSystem* system : it->second) {
            system->faction = faction;
            system->pendingIn = nullptr;
        }
        m_pendingSystems.erase(it);
    }
    if (faction->hasHomeworld) {
        const SystemPath& home = faction->homeworld;
        RefCountedPtr<Sector> sector = m_galaxy->GetSectorCache().GetOrGenerate(home.SectorOnly());
        // A home world search that found nothing leaves an index beyond any sector's systems, so
        // the faction gets no home record.
        if (home.systemIndex < sector->systems.size()) {
            faction->homeRecord = sector->systems[home.systemIndex];
            faction->homeRecord->sector = nullptr;
        }
    }
    // Reads homeRecord, so it has to follow the copy above.
    AddToOctants(faction);
    if (faction->hasHomeworld)
        m_homeSystems.insert(faction->homeworld.SystemOnly());
    faction->id = uint32_t(m_factions.size() - 1);
}

void FactionRegistry::AddToOctants(Faction* faction) {
    // Without a position the reach cannot be narrowed down, so the faction is listed in each
    // octant.
    if (!faction->homeRecord) {
        for (auto& list : m_octants)
            list.push_back(faction);
        return;
    }
    const Sector::SystemRecord& home = *faction->homeRecord;
    const float r = float(faction->Radius());
    const float c[3] = {float(home.sx) * Sector::SIZE + home.pos.x,
                        float(home.sy) * Sector::SIZE + home.pos.y,
                        float(home.sz) * Sector::SIZE + home.pos.z};
    int lo[3], hi[3];
    // Notes on which side of zero both ends of the reach lie. A centre at 10 with radius 30 spans
    // -20 to 40, giving lo 0 and hi 1, so both sides are covered.
    for (int i = 0; i < 3; i++) {
        lo[i] = int64_t(c[i] - r) >= 0;
        hi[i] = int64_t(c[i] + r) >= 0;
    }
    const int corners[8][3] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                               {hi[0], hi[1], hi[2]}, {lo[0], hi[1], lo[2]}, {lo[0], hi[1], hi[2]},
                               {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}};
    for (const auto& corner : corners) {
        std::vector<Faction*>& list = m_octants[4 * corner[0] + 2 * corner[1] + corner[2]];
        // Several corners can share an octant. Nothing else is appended during this loop, so
        // looking at the last entry is enough to avoid duplicates.
        if (list.empty() || list.back() != faction)
            list.push_back(faction);
    }
}

Faction* FactionRegistry::FindOwningFaction(const Sector::SystemRecord& record) {
    if (record.customSys && record.customSys->faction)
        return record.customSys->faction;
    Faction* result = &m_noFaction;
    double best = std::numeric_limits<double>::infinity();
    for (Faction* faction : m_octants[OctantOf(record.sx, record.sy, record.sz)]) {
        // A matching claim decides at once, before distances count, so the earliest registered
        // claimant in the list wins. Claims that name a body are passed over.
        for (const SystemPath& claim : faction->claims)
            if (claim.sectorX == record.sx && claim.sectorY == record.sy && claim.sectorZ == record.sz &&
                (claim.systemIndex == Faction::WholeSectorClaim || claim.systemIndex == record.idx) &&
                claim.bodyIndex == SystemPath::Unset)
                return faction;
        // Without a home record there is nothing to measure from: the
        // faction counts as one without a home world.
        float d = std::numeric_limits<float>::infinity();
        if (faction->homeRecord) {
            const SystemPath& home = faction->homeworld;
            // Systems in the home sector count as distance 0, without a radius check.
            if (home.sectorX == record.sx && home.sectorY == record.sy && home.sectorZ == record.sz) {
                d = 0.0f;
            } else {
                d = Sector::SystemRecord::DistanceBetween(*faction->homeRecord, record);
                // Written as a negated comparison so that a radius that is not a number also rules
                // the faction out.
                if (!(faction->Radius() > double(d)))
                    continue;
            }
        }
        // On equal distances the later faction wins. Infinity equals the starting value, so a
        // faction without a home record takes a system only while no measured one has.
        if (double(d) <= best) {
            result = faction;
            best = d;
        }
    }
    return result;
}
