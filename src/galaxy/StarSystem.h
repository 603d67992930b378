#pragma once

#include "core/Fixed.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "galaxy/ExplorationState.h"
#include "galaxy/Polit.h"
#include "galaxy/SystemBody.h"
#include "galaxy/SystemPath.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <string>
#include <vector>

class Faction;
class Galaxy;
class Random;
template <typename T, typename CompareT>
class GalaxyObjectCache;

// One generated star system: its identity, body tree, government, economy
// and exploration. Built only by the generator pipeline (through
// GeneratorAPI), read-only afterwards except for exploration.
class StarSystem : public RefCounted {
public:
    using Cache = GalaxyObjectCache<StarSystem, SystemPath::LessSystemOnly>;
    class GeneratorAPI;

    StarSystem(const SystemPath& path, RefCountedPtr<Galaxy> galaxy, Cache* cache);
    ~StarSystem() override;
    StarSystem(const StarSystem&) = delete;
    StarSystem& operator=(const StarSystem&) = delete;

    // The body at the path's body index; null for an index outside the system.
    SystemBody* BodyAt(const SystemPath& path) const;

    // Marks an unexplored system explored by the player at that game time and
    // queues the scripts' event "onSystemExplored"; nothing for a system
    // explored already.
    void ExploreSystem(double time);
    void MakeShortDescription();

    // Writes the dump text; returns the result of the last write.
    int Dump(FILE* file, const char* prefix = "", bool headerOnly = false) const;

    // The JSON form of a hand-made system definition.
    void ExportJson(nlohmann::json& out) const;
    // The system as a definition script.
    std::string ExportLuaText() const;
    // Writes the definition script to the path in the user folder, making
    // its folder; false (and a log line) on failure.
    bool ExportToLua(const std::string& path) const;

    // The save-game reference under "star_system".
    static void RefToJson(nlohmann::json& out, const StarSystem* system);
    static RefCountedPtr<StarSystem> RefFromJson(RefCountedPtr<Galaxy> galaxy, const nlohmann::json& in);

    Galaxy* GetGalaxy() const { return galaxy.Get(); }
    const SystemPath& GetPath() const { return path; }
    const vector3f& GetPosition() const { return pos; }
    uint32_t GetNumStars() const { return numStars; }
    const std::string& GetName() const { return name; }
    const std::vector<std::string>& GetOtherNames() const { return otherNames; }
    const std::string& GetShortDescription() const { return shortDesc; }
    const std::string& GetLongDescription() const { return longDesc; }
    const SysPolit& GetSysPolit() const { return polit; }
    bool IsCustom() const { return isCustom; }
    bool HasCustomBodies() const { return hasCustomBodies; }
    Faction* GetFaction() const { return faction; }
    ExplorationState GetExplored() const { return explored; }
    double GetExploredTime() const { return exploredTime; }
    fixed GetMetallicity() const { return metallicity; }
    fixed GetIndustrial() const { return industrial; }
    int32_t GetEconType() const { return econType; }
    uint32_t GetSeed() const { return seed; }
    const std::vector<int32_t>& GetTradeLevels() const { return tradeLevel; }
    fixed GetAgricultural() const { return agricultural; }
    fixed GetHumanProx() const { return humanProx; }
    fixed GetTotalPop() const { return totalPop; }
    SystemBody* GetRootBody() const { return rootBody.Get(); }
    const std::vector<RefCountedPtr<SystemBody>>& GetBodies() const { return bodies; }
    const std::vector<SystemBody*>& GetSpaceStations() const { return spaceStations; }
    const std::vector<SystemBody*>& GetStars() const { return stars; }
    const std::vector<bool>& GetCommodityLegality() const { return commodityLegal; }
    Cache* GetCache() const { return cache; }

protected:
    RefCountedPtr<Galaxy> galaxy;
    SystemPath path;
    vector3f pos;
    uint32_t numStars = 0;
    std::string name;
    std::vector<std::string> otherNames;
    std::string shortDesc;
    std::string longDesc;
    SysPolit polit;
    bool isCustom = false;
    bool hasCustomBodies = false;
    Faction* faction = nullptr;
    ExplorationState explored = eEXPLORED_AT_START;
    double exploredTime = 0.0;
    fixed metallicity;
    fixed industrial;
    int32_t econType = 0;
    uint32_t seed = 0;
    std::vector<int32_t> tradeLevel;
    fixed agricultural;
    fixed humanProx;
    fixed totalPop;
    RefCountedPtr<SystemBody> rootBody;
    std::vector<RefCountedPtr<SystemBody>> bodies;
    std::vector<SystemBody*> spaceStations;
    std::vector<SystemBody*> stars;
    std::vector<bool> commodityLegal;
    Cache* cache;
};

// The writable face of a system under construction, handed to the
// generator stages.
class StarSystem::GeneratorAPI : public StarSystem {
public:
    GeneratorAPI(const SystemPath& path, RefCountedPtr<Galaxy> galaxy, Cache* cache, Random& rand);

    // A new body with the next body index; the caller links it into the tree.
    SystemBody* NewBody();
    void AddSpaceStation(SystemBody* body) { spaceStations.push_back(body); }

    using StarSystem::agricultural;
    using StarSystem::bodies;
    using StarSystem::commodityLegal;
    using StarSystem::econType;
    using StarSystem::explored;
    using StarSystem::exploredTime;
    using StarSystem::faction;
    using StarSystem::hasCustomBodies;
    using StarSystem::humanProx;
    using StarSystem::industrial;
    using StarSystem::isCustom;
    using StarSystem::longDesc;
    using StarSystem::metallicity;
    using StarSystem::name;
    using StarSystem::numStars;
    using StarSystem::otherNames;
    using StarSystem::polit;
    using StarSystem::pos;
    using StarSystem::rootBody;
    using StarSystem::seed;
    using StarSystem::shortDesc;
    using StarSystem::spaceStations;
    using StarSystem::stars;
    using StarSystem::totalPop;
    using StarSystem::tradeLevel;
};
