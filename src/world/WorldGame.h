#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lua/LuaRef.h"
#include "world/TerrainSphere.h"

class Body;
class Camera;
class Game;
class Random;
class Space;
class StationCity;
class SystemBody;
class SystemPath;
class TerrainSphere;

// What the world needs from the libraries above it: the running game's
// player, the bodies and terrain of a star system that higher libraries
// make, the sky, the shadows the game's camera sees, clouds leaving and the
// cargo of mining shots. The game
// implements every member once and registers the object for as long as
// Spaces live; the world does not own it. Main thread only.
//
// The members that take a game are asked by a Space about its own game (null
// for a Space made without one, as tools and tests make them).
class WorldGame {
public:
    virtual ~WorldGame() = default;

    // The game is between systems.
    virtual bool InHyperspace(const Game* game) const = 0;
    // Where the game's hyperspace jump leads; false when it makes none.
    virtual bool HyperspaceDestination(const Game* game, SystemPath& destination) const = 0;
    // The player's ship, or null; a Space never deletes or queues it.
    virtual Body* Player(const Game* game) const = 0;
    // The running game's Space, or null between games.
    virtual Space* CurrentSpace() const = 0;

    // The bodies of a star system that higher libraries define: a planet and
    // a starport for their system bodies, owned by the caller (null: the
    // system body gets no body).
    virtual Body* MakePlanet(SystemBody* body) = 0;
    virtual Body* MakeStation(SystemBody* body) = 0;
    // The terrain sphere of a terrain body, owned by the caller (null: none).
    virtual TerrainSphere* MakeTerrainSphere(SystemBody* body) = 0;
    // The city of a surface starport on its planet, grown from the station's
    // system-body seed (null: the station stands alone).
    virtual std::unique_ptr<StationCity> MakeCity(Body* planet, Body* station, uint32_t seed) = 0;
    // Chooses the city skins of the system at that path.
    virtual void SetCityModelPatterns(const SystemPath& path) = 0;
    // Rebuilds the sky behind a Space from the generator and the system's
    // path (null in hyperspace).
    virtual void RefreshBackground(Space* space, Random& rand, const SystemPath* path) = 0;

    // Appends the shadows (at most `maximum`) that bodies cast on `body` in
    // the lights of the camera drawing it, each centre in the camera's view
    // space. Asked while the camera draws.
    virtual void CalcShadows(const Camera* camera, const Body* body, int maximum,
                             std::vector<TerrainSphere::Shadow>& out) const = 0;

    // An arrival cloud released its ship into the current Space: the game
    // retargets the player and lets the ship enter the system.
    virtual void CloudReleasedShip(Body* cloud, Body* ship) = 0;
    // A cloud expired and leaves the Space: the game forgets it.
    virtual void CloudExpired(Body* cloud) = 0;
    // The cargo of the container a mining shot knocks off an asteroid (an
    // invalid reference: no container).
    virtual LuaRef MiningCargo(SystemBody* asteroid) = 0;

    // Makes game the one the world calls (null: none). The registered game
    // must outlive every Space.
    static void Register(WorldGame* game);
    // The registered game; a call without one is a programming error and
    // stops the program with a message.
    static WorldGame& Get();
};

namespace World {

// The running game's Space (WorldGame::CurrentSpace); null between games.
Space* CurrentSpace();

} // namespace World
