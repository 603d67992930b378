#pragma once

#include "galaxy/Faction.h"
#include "galaxy/Sector.h"
#include "galaxy/SystemPath.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct lua_State;
class CustomSystem;
class Galaxy;

// The factions of the galaxy, defined by the scripts of its folder when the
// galaxy is initialised and read-only afterwards: generation on any thread
// asks which faction owns a system and which systems are faction homes.
class FactionRegistry {
public:
    FactionRegistry(Galaxy* galaxy, const std::string& directory)
        : m_galaxy(galaxy), m_directory(directory), m_noFaction(galaxy) {}
    ~FactionRegistry();
    FactionRegistry(const FactionRegistry&) = delete;
    FactionRegistry& operator=(const FactionRegistry&) = delete;

    // Runs the definition scripts in a state of their own, then links what
    // is left of the custom systems' pending links (reporting them).
    void LoadScripts();
    // The state the definition scripts run in: the sandboxed standard
    // libraries, "Constants" and the class "Faction".
    static lua_State* CreateLuaState();
    // Registers a complete faction; the registry takes ownership.
    void Insert(std::unique_ptr<Faction> faction);

    // The faction of that name (the later of two); the no-faction faction
    // when there is none. Never null.
    Faction* FindByName(const std::string& name);
    bool IsLoaded() const { return m_loaded; }
    const std::vector<std::unique_ptr<Faction>>& GetFactions() const { return m_factions; }
    Faction* GetNoFaction() { return &m_noFaction; }

    // Custom systems that name a faction not defined yet.
    void AddPendingSystem(CustomSystem* system, const std::string& factionName);
    void RemovePendingSystem(CustomSystem* system, const std::string& factionName);

    // True for any body of a home system.
    bool IsFactionHome(const SystemPath& path) const { return m_homeSystems.count(path.SystemOnly()) > 0; }

    // The faction that owns a system; never null (the no-faction faction
    // when nobody claims it). Any thread once loaded.
    Faction* FindOwningFaction(const Sector::SystemRecord& record);

    // The registry whose scripts are running; null otherwise.
    static FactionRegistry* s_loadingRegistry;
    Galaxy* GetGalaxy() const { return m_galaxy; }

private:
    void AddToOctants(Faction* faction);

    Galaxy* m_galaxy;
    std::string m_directory;
    Faction m_noFaction;
    std::vector<std::unique_ptr<Faction>> m_factions;
    std::map<std::string, Faction*> m_byName;
    std::set<SystemPath> m_homeSystems;
    std::array<std::vector<Faction*>, 8> m_octants;
    bool m_loaded = false;
    std::map<std::string, std::vector<CustomSystem*>> m_pendingSystems;
};
