#include "game/GameWorldServices.h"

#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/views/Background.h"
#include "game/views/Camera.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "ship/Player.h"
#include "ship/SpaceStation.h"
#include "terrain/BaseSphere.h"
#include "terrain/CityOnPlanet.h"
#include "terrain/Planet.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"

bool GameWorldServices::InHyperspace(const Game* game) const {
    return game && game->IsHyperspace();
}

bool GameWorldServices::HyperspaceDestination(const Game* game, SystemPath& destination) const {
    if (!game || !game->IsHyperspace())
        return false;
    destination = game->GetHyperspaceDest();
    return true;
}

Body* GameWorldServices::Player(const Game* game) const {
    return game ? game->GetPlayer() : nullptr;
}

Space* GameWorldServices::CurrentSpace() const {
    return Cv::game ? Cv::game->GetSpace() : nullptr;
}

Body* GameWorldServices::MakePlanet(SystemBody* body) {
    return Planet::MakeFor(body);
}

Body* GameWorldServices::MakeStation(SystemBody* body) {
    return SpaceStation::MakeFor(body);
}

TerrainSphere* GameWorldServices::MakeTerrainSphere(SystemBody* body) {
    return BaseSphere::MakeFor(body);
}

std::unique_ptr<StationCity> GameWorldServices::MakeCity(Body* planet, Body* station, uint32_t seed) {
    return CityOnPlanet::MakeFor(planet, station, seed);
}

void GameWorldServices::SetCityModelPatterns(const SystemPath& path) {
    CityOnPlanet::SetCityModelPatterns(path);
}

void GameWorldServices::RefreshBackground(Space* space, Random& rand, const SystemPath* path) {
    // A game being made or loaded shows its sky from its first frame; the
    // running game's new sky (a jump, a changed setting) fills while it
    // plays on.
    Background::RefreshForSpace(space, rand, path, Cv::game && space->GetGame() == Cv::game);
}

void GameWorldServices::CalcShadows(const Camera* camera, const Body* body, int maximum,
                                    std::vector<TerrainSphere::Shadow>& out) const {
    std::vector<Camera::ShadowCaster> casters;
    camera->CalcShadows(body, maximum, casters);
    for (const Camera::ShadowCaster& c : casters) {
        TerrainSphere::Shadow s;
        s.centre = c.centre;
        s.srad = c.srad;
        s.lrad = c.lrad;
        s.srcRadius = c.srad;
        out.push_back(s);
    }
}

// The player's target on an arrival cloud moves to the ship it released.
void GameWorldServices::CloudReleasedShip(Body* cloud, Body* ship) {
    if (::Player* player = Cv::player;
        player && player->GetNavTarget() == cloud && !player->GetCombatTarget())
        player->SetCombatTarget(ship, player->GetFollowTarget() == cloud);
    if (ship->IsType(OBJECT_SHIP))
        static_cast<Ship*>(ship)->EnterSystem();
}

void GameWorldServices::CloudExpired(Body* cloud) {
    if (Cv::game)
        Cv::game->RemoveHyperspaceCloud(static_cast<HyperspaceCloud*>(cloud));
}

// The player's script method "SpawnMiningContainer" gives the cargo; an
// invalid reference (no container) without a player, without the method or
// for a nil answer.
LuaRef GameWorldServices::MiningCargo(SystemBody* asteroid) {
    if (!Cv::player || !Lua::manager)
        return LuaRef();
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    if (!Cv::player->PushScriptMethod("SpawnMiningContainer"))
        return LuaRef();
    LuaObject<SystemBody>::PushToLua(L, asteroid);
    cv_lua_checked_call(L, 2, 1);
    LuaRef cargo(L, -1);
    lua_settop(L, top);
    return cargo;
}
