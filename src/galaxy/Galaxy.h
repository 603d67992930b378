#pragma once

#include "core/RefCounted.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/FactionRegistry.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdio>
#include <string>

class TaskGraph;

// Root of the galaxy model: its geometry, how densely each sector is
// populated, the generator in use, the caches of generated objects and the
// registries of hand-made systems and factions.
class Galaxy : public RefCounted {
public:
    using SectorCache = GalaxyObjectCache<Sector, SystemPath::LessSectorOnly>;
    using StarSystemCache = GalaxyObjectCache<StarSystem, SystemPath::LessSystemOnly>;

    ~Galaxy() override;
    Galaxy(const Galaxy&) = delete;
    Galaxy& operator=(const Galaxy&) = delete;

    // Loads the hand-made systems and the factions; called once, right after
    // the galaxy becomes the process-wide one.
    virtual void Init();
    // Density of a sector, 0 (empty) to 255.
    virtual uint8_t SectorDensityAt(int32_t sx, int32_t sy, int32_t sz) const = 0;

    // Writes every sector in the cube of sectors around the centre, with
    // every system of each; false when writing failed or when *stop became
    // true (read from any thread; the dump then ends within a sector's
    // work). With a task graph that has workers, the systems are generated
    // on them.
    bool Dump(FILE* file, int32_t centreX, int32_t centreY, int32_t centreZ, int32_t radius,
              TaskGraph* graph = nullptr, const std::atomic<bool>* stop = nullptr);

    // Logs and resets the cache statistics and empties every cache slave.
    void ResetCaches();

    RefCountedPtr<GalaxyGenerator> GetGenerator() const;
    const std::string& GetGeneratorName() const;
    int32_t GetGeneratorVersion() const;
    void ReplaceGenerator(RefCountedPtr<GalaxyGenerator> generator);

    // The generator's part of a save game, under "galaxy_generator".
    void ToJson(nlohmann::json& json);
    // The galaxy for a save being loaded, its generator state restored.
    static RefCountedPtr<Galaxy> LoadFromJson(const nlohmann::json& json);

    float GetRadius() const { return m_radius; }
    float GetSolOffsetX() const { return m_solOffsetX; }
    float GetSolOffsetY() const { return m_solOffsetY; }
    bool IsInitialised() const { return m_initialised; }

    SectorCache& GetSectorCache() { return m_sectorCache; }
    StarSystemCache& GetStarSystemCache() { return m_starSystemCache; }
    FactionRegistry& GetFactions() { return m_factions; }
    const FactionRegistry& GetFactions() const { return m_factions; }
    CustomSystemRegistry& GetCustomSystems() { return m_customSystems; }
    const CustomSystemRegistry& GetCustomSystems() const { return m_customSystems; }

protected:
    Galaxy(RefCountedPtr<GalaxyGenerator> generator, float radius, float solOffsetX, float solOffsetY,
           const std::string& factionsDir, const std::string& customSysDir);

private:
    const float m_radius;
    const float m_solOffsetX;
    const float m_solOffsetY;
    bool m_initialised = false;
    RefCountedPtr<GalaxyGenerator> m_generator;
    SectorCache m_sectorCache;
    StarSystemCache m_starSystemCache;
    FactionRegistry m_factions;
    CustomSystemRegistry m_customSystems;
};
