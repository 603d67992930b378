#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "lua/LuaRef.h"
#include "world/StationCity.h"
#include "world/TerrainSphere.h"
#include "world/WorldGame.h"

// The game as world tests play it: a player and current Space they set, no shadows, and bodies, terrain and
// cargo made by the factories a test gives (none by default: a system body gets no body). Clouds released and
// expired are recorded. Registered for its lifetime.
class TestWorldGame final : public WorldGame {
public:
    TestWorldGame() { WorldGame::Register(this); }
    ~TestWorldGame() override { WorldGame::Register(nullptr); }
    TestWorldGame(const TestWorldGame&) = delete;
    TestWorldGame& operator=(const TestWorldGame&) = delete;

    bool InHyperspace(const Game*) const override { return false; }
    bool HyperspaceDestination(const Game*, SystemPath&) const override { return false; }
    Body* Player(const Game*) const override { return player; }
    Space* CurrentSpace() const override { return currentSpace(); }
    Body* MakePlanet(SystemBody* body) override { return makePlanet ? makePlanet(body) : nullptr; }
    Body* MakeStation(SystemBody* body) override { return makeStation ? makeStation(body) : nullptr; }
    TerrainSphere* MakeTerrainSphere(SystemBody* body) override {
        return makeTerrainSphere ? makeTerrainSphere(body) : nullptr;
    }
    std::unique_ptr<StationCity> MakeCity(Body* planet, Body* station, uint32_t seed) override {
        return makeCity ? makeCity(planet, station, seed) : nullptr;
    }
    void SetCityModelPatterns(const SystemPath&) override {}
    void RefreshBackground(Space*, Random&, const SystemPath*) override {}
    void CalcShadows(const Camera*, const Body*, int, std::vector<TerrainSphere::Shadow>&) const override {}
    void CloudReleasedShip(Body* cloud, Body* ship) override { released.push_back({cloud, ship}); }
    void CloudExpired(Body* cloud) override { expired.push_back(cloud); }
    LuaRef MiningCargo(SystemBody* asteroid) override {
        return miningCargo ? miningCargo(asteroid) : LuaRef();
    }

    Body* player = nullptr;
    std::function<Space*()> currentSpace = [] { return nullptr; };
    std::function<Body*(SystemBody*)> makePlanet;
    std::function<Body*(SystemBody*)> makeStation;
    std::function<TerrainSphere*(SystemBody*)> makeTerrainSphere;
    std::function<std::unique_ptr<StationCity>(Body*, Body*, uint32_t)> makeCity;
    std::function<LuaRef(SystemBody*)> miningCargo;
    std::vector<std::pair<Body*, Body*>> released;
    std::vector<Body*> expired;
};
