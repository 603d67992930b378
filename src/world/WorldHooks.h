#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "lua/LuaRef.h"

class Body;
class Game;
class Random;
class Space;
class SystemBody;
class StationCity;
class SystemPath;
class TerrainSphere;

// The world's calls into the libraries above it (the game, ships, terrain,
// the background and effects). Each is filled once at start-up by the
// library that owns the service; an empty hook gives the answer noted
// beside it, which is what a world without that library needs. Main thread.
namespace World {

struct Hooks {
    // The game's time in seconds (0 without a game).
    std::function<double(const Game*)> gameTime;
    // The current time acceleration's rate: 0, 1, 10 ... 100000 (1).
    std::function<double(const Game*)> timeAccelRate;
    // The game is between systems (false).
    std::function<bool(const Game*)> inHyperspace;
    // Where the game's hyperspace jump leads (none: no caches are filled).
    std::function<bool(const Game*, SystemPath& destination)> hyperspaceDestination;
    // The player's ship (null); the Space never deletes or queues it.
    std::function<Body*(const Game*)> player;
    // The running game's Space, for bodies that kill themselves (null).
    std::function<Space*()> currentSpace;
    // Bodies of a star system made by higher libraries: planets and
    // starports (null: the system body gets no body).
    std::function<Body*(SystemBody*)> makePlanet;
    std::function<Body*(SystemBody*)> makeStation;
    // The terrain sphere of a terrain body (null: the body has none).
    std::function<TerrainSphere*(SystemBody*)> makeTerrainSphere;
    // Rebuilds the space's background from the generator and the system's
    // path (null in hyperspace) (nothing).
    std::function<void(Space*, Random&, const SystemPath*)> refreshBackground;
    // The city of a surface starport on its planet, from the station's
    // system-body seed (null: the station stands alone).
    std::function<std::unique_ptr<StationCity>(Body* planet, Body* station, uint32_t seed)> makeCity;
    // Chooses the city skins of a system (nothing).
    std::function<void(const SystemPath&)> setCityModelPatterns;
    // An arrival cloud released its ship into the Space: the game retargets
    // the player and lets the ship enter the system (nothing).
    std::function<void(Body* cloud, Body* ship)> cloudReleasedShip;
    // A cloud expired and leaves the Space: the game forgets it (nothing).
    std::function<void(Body* cloud)> cloudExpired;
    // Starts an explosion effect at a body (nothing).
    std::function<void(Body*)> addExplosion;
    // The cargo of a container knocked off an asteroid by a mining shot: the
    // player's script method "SpawnMiningContainer" (an invalid reference:
    // no container).
    std::function<LuaRef(SystemBody* asteroid)> miningCargo;
};

Hooks& GetHooks();

// The running game's Space through the hook `currentSpace`; null without
// a game or a hook.
Space* CurrentSpace();

// The current Space's time acceleration through `timeAccelRate` (1 without
// a hook).
double TimeAccelRate();

} // namespace World
