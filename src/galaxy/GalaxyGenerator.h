#pragma once

#include "core/RefCounted.h"
#include "galaxy/GalaxyGeneratorStage.h"
#include "galaxy/SystemPath.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

class Galaxy;
class Sector;
template <typename T, typename CompareT>
class GalaxyObjectCache;

// A named, versioned pipeline of stages that builds sectors from their
// coordinates, always the same way. Owns the process-wide galaxy.
class GalaxyGenerator : public RefCounted {
public:
    using SectorCache = GalaxyObjectCache<Sector, SystemPath::LessSectorOnly>;
    using StarSystemCache = GalaxyObjectCache<StarSystem, SystemPath::LessSystemOnly>;

    // The galaxy for a generator; null for an unknown name or version.
    // Version -1 means the newest.
    static RefCountedPtr<Galaxy> CreateGalaxy(const std::string& name, int32_t version = -1);
    // Start-up: remembers the configured generator and creates the galaxy.
    static void Init(const std::string& name = "legacy", int32_t version = -1);
    // Shutdown: empties the caches and releases the galaxy.
    static void Uninit();

    static RefCountedPtr<Galaxy> GetGalaxy();
    static const std::string& GetDefaultGeneratorName();
    static int32_t GetDefaultGeneratorVersion();

    // The save-game part under "galaxy_generator".
    void ToJson(nlohmann::json& json, RefCountedPtr<Galaxy> galaxy);
    void FromJson(const nlohmann::json& json, RefCountedPtr<Galaxy> galaxy);
    // The galaxy for a saved generator; raises the save-game exceptions.
    static RefCountedPtr<Galaxy> LoadFromJson(const nlohmann::json& json);

    GalaxyGenerator(const std::string& name, int32_t version);
    ~GalaxyGenerator() override;

    const std::string& GetName() const { return m_name; }
    int32_t GetVersion() const { return m_version; }

    // Take ownership of a stage and append it; return this generator.
    GalaxyGenerator* AddSectorStage(SectorGeneratorStage* stage);
    GalaxyGenerator* AddStarSystemStage(StarSystemGeneratorStage* stage);

    // Runs the sector stages with the sector's own random sequence. `cache`
    // is the master the sector registers with, or null.
    virtual RefCountedPtr<Sector> BuildSector(const RefCountedPtr<Galaxy>& galaxy, const SystemPath& path,
                                              SectorCache* cache);
    // Runs the star-system stages with the system's own random sequence;
    // null for a system index the sector does not have.
    virtual RefCountedPtr<StarSystem> BuildStarSystem(RefCountedPtr<Galaxy> galaxy, const SystemPath& path,
                                                      StarSystemCache* cache);

    // The first steps of building a star system: the live sector of the
    // path, or one built without registering it in the cache. Null when the
    // path names no system of that sector (paths also come from the command
    // line, scripts and saves).
    RefCountedPtr<const Sector> FindSectorForSystem(RefCountedPtr<Galaxy> galaxy, const SystemPath& path);

private:
    std::string m_name;
    int32_t m_version;
    std::vector<std::unique_ptr<SectorGeneratorStage>> m_sectorStages;
    std::vector<std::unique_ptr<StarSystemGeneratorStage>> m_starSystemStages;
};
