#pragma once

#include "galaxy/Faction.h"
#include "galaxy/Sector.h"
#include "galaxy/SystemPath.h"

#include <set>
#include <string>

class Galaxy;

// The factions of the galaxy. For now it answers which star systems are
// faction home systems, which the sector stages ask; the factions themselves
// come with the faction definition scripts.
class FactionRegistry {
public:
    FactionRegistry(Galaxy* galaxy, const std::string& directory)
        : m_galaxy(galaxy), m_directory(directory), m_noFaction(galaxy) {}
    FactionRegistry(const FactionRegistry&) = delete;
    FactionRegistry& operator=(const FactionRegistry&) = delete;

    // True for any body of a home system.
    bool IsFactionHome(const SystemPath& path) const { return m_homeSystems.count(path) > 0; }

    // The faction that owns a system; never null (the no-faction faction
    // when nobody claims it). Until factions are loaded nobody does.
    Faction* FindOwningFaction(const Sector::SystemRecord& record) { return &m_noFaction; }

private:
    Galaxy* m_galaxy;
    std::string m_directory;
    std::set<SystemPath, SystemPath::LessSystemOnly> m_homeSystems;
    Faction m_noFaction;
};
