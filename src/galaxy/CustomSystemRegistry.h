#pragma once

#include "core/Fixed.h"
#include "core/Vector3.h"
#include "galaxy/SystemBody.h"
#include "galaxy/SystemPath.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

struct lua_State;
class Faction;
class FactionRegistry;
class Galaxy;
class Random;

// One body of a hand-made system, with the bodies that orbit it.
class CustomSystemBody : public SystemBodyData {
public:
    enum RingStatus : int32_t { RINGS_RANDOM = 0, RINGS_WANTED = 1, RINGS_NONE = 2, RINGS_SET = 3 };

    std::vector<std::unique_ptr<CustomSystemBody>> children;
    // Child positions of a JSON definition before they are resolved.
    std::vector<uint32_t> childIndices;
    // What a definition script left to be drawn when the system is added.
    bool wantRandomOrbitalOffset = true;
    bool wantRandomOrbitalPhase = true;
    bool wantRandomArgOfPeriapsis = true;
    bool wantRandomSeed = true;
    int32_t ringStatus = RINGS_RANDOM;

    // Bodies of this tree (itself included) whose type is a star.
    uint32_t CountStars() const;
};

// Why a body cannot orbit a parent of the given radius (metres): an orbital
// port inside it, or any other body but a surface port within a fifth of the
// radius above it. Empty when the orbit is clear.
std::string OrbitClearanceProblem(const SystemBodyData& body, double parentRadius);
// The first such problem in the tree below the body; empty when none.
std::string CustomOrbitProblem(const CustomSystemBody& parent);

// A star system written by hand: its name, place, stars and, for the systems
// that ask for it, fixed exploration state, government and descriptions.
class CustomSystem {
public:
    CustomSystem() = default;
    CustomSystem(const CustomSystem&) = delete;
    CustomSystem& operator=(const CustomSystem&) = delete;
    // Withdraws a faction link that is still pending.
    ~CustomSystem();

    void SetName(const std::string& newName);
    // Seeds a generator from the name and the sector; its first output is
    // the derived seed.
    void SeedRandom(Random& rng) const;
    uint32_t DerivedSeed() const;

    std::string name;
    // 64-bit FNV-1a of the name.
    uint64_t nameHash = 0;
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
    // The registry that will link `faction` once it is defined; null when no
    // link is pending.
    FactionRegistry* pendingIn = nullptr;
    int32_t govType = 0;
    bool wantRandomLawlessness = true;
    fixed lawlessness;
    std::string shortDesc;
    std::string longDesc;
    // The primary body of a hand-made body tree; null when random bodies
    // are wanted.
    std::unique_ptr<CustomSystemBody> root;
    // Every body of the tree, the root first, each before its children.
    std::vector<CustomSystemBody*> bodies;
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

    // Runs the definition scripts of the folder, then reads its JSON
    // definitions. A broken definition is reported and skipped.
    void Load();

    // The state the definition scripts run in: the sandboxed standard
    // libraries, "fixed", "Vector3", "Constants" and the two definition
    // classes.
    static lua_State* CreateLuaState();
    // Draws what a script left unset, from generators seeded by the system.
    static void RandomiseUnsetValues(CustomSystem& system);

    // Builds one system from a JSON object and adds it; false when the
    // definition was refused.
    bool LoadSystemFromJson(const std::string& fileName, const nlohmann::json& json);

    // The systems of a sector in the order they were added; empty when none.
    const SystemList& GetCustomSystemsForSector(int32_t x, int32_t y, int32_t z) const;
    // Takes ownership and stores the system in its sector. A system that does
    // not override a random one is numbered after those already there. A
    // system of a name already there replaces it when it has bodies and is
    // discarded (false) otherwise.
    bool AddCustomSystem(const SystemPath& sectorPath, std::unique_ptr<CustomSystem> system);

    Galaxy* GetGalaxy() const { return m_galaxy; }

    // The registry whose definition scripts are running; null otherwise.
    static CustomSystemRegistry* s_loadingCustomRegistry;

private:
    Galaxy* m_galaxy;
    std::string m_directory;
    std::map<SystemPath, SystemList> m_sectorMap;
};
