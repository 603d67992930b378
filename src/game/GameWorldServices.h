#pragma once

#include "world/WorldGame.h"

// The running game (Cv::game) as the world sees it: the player of a Space's
// game, the planets, starports, terrain, cities and sky the higher
// libraries make, the views' camera shadows, the game's clouds and the player's mining cargo.
class GameWorldServices final : public WorldGame {
public:
    bool InHyperspace(const Game* game) const override;
    bool HyperspaceDestination(const Game* game, SystemPath& destination) const override;
    Body* Player(const Game* game) const override;
    Space* CurrentSpace() const override;
    Body* MakePlanet(SystemBody* body) override;
    Body* MakeStation(SystemBody* body) override;
    TerrainSphere* MakeTerrainSphere(SystemBody* body) override;
    std::unique_ptr<StationCity> MakeCity(Body* planet, Body* station, uint32_t seed) override;
    void SetCityModelPatterns(const SystemPath& path) override;
    void RefreshBackground(Space* space, Random& rand, const SystemPath* path) override;
    void CalcShadows(const Camera* camera, const Body* body, int maximum,
                     std::vector<TerrainSphere::Shadow>& out) const override;
    void CloudReleasedShip(Body* cloud, Body* ship) override;
    void CloudExpired(Body* cloud) override;
    LuaRef MiningCargo(SystemBody* asteroid) override;
};
