#pragma once

#include "core/Fixed.h"
#include "core/Vector3.h"
#include "galaxy/SystemBody.h"
#include "galaxy/SystemPath.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Faction;
class Galaxy;

// One body of a hand-made system, with the bodies that orbit it.
class CustomSystemBody : public SystemBodyData {
public:
    std::vector<std::unique_ptr<CustomSystemBody>> children;
};

// A star system written by hand: its name, place, stars and, for the systems
// that ask for it, fixed exploration state, government and descriptions.
class CustomSystem {
public:
    std::string name;
    std::vector<std::string> otherNames;
    // BodyType of each star; 0 where none.
    std::array<int32_t, 4> primaryType{};
    uint32_t numStars = 0;
    int32_t sectorX = 0, sectorY = 0, sectorZ = 0;
    uint32_t systemIndex = 0;
    vector3f pos;
    uint32_t seed = 0;
    bool wantRandomSeed = true;
    // The sector generator decides whether the system starts explored.
    bool wantRandomExplored = true;
    // Takes the place of the random system with the same index.
    bool overrideRandom = false;
    bool explored = false;
    std::string factionName;
    Faction* faction = nullptr;
    int32_t govType = 0;
    bool wantRandomLawlessness = true;
    fixed lawlessness;
    std::string shortDesc;
    std::string longDesc;
    // The primary body of a hand-made body tree; null when random bodies
    // are wanted.
    std::unique_ptr<CustomSystemBody> root;
};

// The hand-made systems of the galaxy, by sector, in the order they were
// added. Read-only once loaded.
class CustomSystemRegistry {
public:
    using SystemList = std::vector<std::unique_ptr<CustomSystem>>;

    CustomSystemRegistry(Galaxy* galaxy, const std::string& directory)
        : m_galaxy(galaxy), m_directory(directory) {}
    CustomSystemRegistry(const CustomSystemRegistry&) = delete;
    CustomSystemRegistry& operator=(const CustomSystemRegistry&) = delete;

    // The systems of a sector in the order they were added; empty when none.
    const SystemList& GetCustomSystemsForSector(int32_t x, int32_t y, int32_t z) const;
    // Takes ownership and stores the system in its sector. A system that does
    // not override a random one is numbered after those already there.
    bool AddCustomSystem(const SystemPath& sectorPath, std::unique_ptr<CustomSystem> system);

private:
    Galaxy* m_galaxy;
    std::string m_directory;
    std::map<SystemPath, SystemList> m_sectorMap;
};
