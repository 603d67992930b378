#pragma once

#include "core/Fixed.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "galaxy/ExplorationState.h"
#include "galaxy/SystemBodyType.h"
#include "galaxy/SystemPath.h"

#include <sigc++/sigc++.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class CustomSystem;
class Faction;
class Galaxy;
template <typename T, typename CompareT>
class GalaxyObjectCache;

// A cube of 8 light years of the galaxy and the star systems in it, generated
// as a whole from its coordinates.
class Sector : public RefCounted {
public:
    using Cache = GalaxyObjectCache<Sector, SystemPath::LessSectorOnly>;

    // Edge of a sector in light years.
    static constexpr float SIZE = 8.0f;

    // The compact description of one star system: where it is, what it is
    // called, its stars and the seed its full generation starts from.
    class SystemRecord {
    public:
        SystemRecord(int32_t x, int32_t y, int32_t z, uint32_t index, Sector* owner)
            : sx(x), sy(y), sz(z), idx(index), sector(owner) {}

        int32_t sx, sy, sz;
        uint32_t idx;
        Sector* sector;
        std::string name;
        std::vector<std::string> otherNames;
        vector3f pos;
        uint32_t numStars = 0;
        std::array<SystemBodyType::BodyType, 4> starType{};
        uint32_t seed = 0;
        const CustomSystem* customSys = nullptr;
        Faction* faction = nullptr;
        // Billions of people once known; raw -1 until then.
        fixed population = fixed(-1);
        ExplorationState explored = eUNEXPLORED;
        // Game time of the exploration; 0 when explored at start.
        double exploredTime = 0.0;

        SystemPath GetPath() const { return SystemPath(sx, sy, sz, idx); }
        bool IsSameSystem(const SystemPath& path) const {
            return path.sectorX == sx && path.sectorY == sy && path.sectorZ == sz && path.systemIndex == idx;
        }

        // Light years between two systems anywhere in the galaxy.
        static float DistanceBetween(const SystemRecord& a, const SystemRecord& b);

        // Announces the change through the sector's report and signal (both still
        // see the old state), then stores it. The same state again is ignored.
        void MarkExplored(ExplorationState state, double time);
    };

    // Made only by the generator; the sector stages then add its systems.
    Sector(RefCountedPtr<Galaxy> galaxy, const SystemPath& path, Cache* cache);
    ~Sector() override;
    Sector(const Sector&) = delete;
    Sector& operator=(const Sector&) = delete;

    // A sector is mostly built on a worker and dropped on the main thread;
    // its block is kept above the sizes the heap frees into lists of their
    // own (see Sector.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* block);

    static float SystemDistance(const RefCountedPtr<const Sector>& sectorA, uint32_t indexA,
                                const RefCountedPtr<const Sector>& sectorB, uint32_t indexB);
    static float SystemDistanceSquared(const RefCountedPtr<const Sector>& sectorA, uint32_t indexA,
                                       const RefCountedPtr<const Sector>& sectorB, uint32_t indexB);

    // Writes the sector's block of the galaxy dump, with the text of each
    // record's system when given (written ahead); false on a write error.
    bool Dump(FILE* file, const std::string* systemTexts) const;

    // All bounds inclusive.
    bool IsInBox(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, int32_t zmin, int32_t zmax) const;

    SystemPath GetPath() const { return SystemPath(sx, sy, sz); }
    Galaxy* GetGalaxy() const { return m_galaxy.Get(); }
    Cache* GetCache() const { return m_cache; }

    // Told of each exploration change ahead of the signal's listeners: the
    // generator stage that keeps the changes for the saved game. A function
    // and the stage's id rather than a connection, so that a sector built on
    // a worker makes no small blocks for it that the main thread later frees.
    using ExplorationReport = void (*)(uint64_t reporterId, const SystemRecord* record,
                                       ExplorationState state, double time);
    void SetExplorationReport(ExplorationReport report, uint64_t reporterId) {
        m_explorationReport = report;
        m_explorationReporterId = reporterId;
    }

    std::vector<SystemRecord> systems;
    const int32_t sx, sy, sz;
    // Emitted before a record's exploration state changes.
    sigc::signal<void(const SystemRecord*, ExplorationState, double)> onExplorationChange;

private:
    RefCountedPtr<Galaxy> m_galaxy;
    Cache* m_cache;
    ExplorationReport m_explorationReport = nullptr;
    uint64_t m_explorationReporterId = 0;
};
