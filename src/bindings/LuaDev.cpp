/*
 * Offers script authors galaxy statistics for a region and a way to move the ship view's camera.
 * Both functions read their arguments before they look for a running game, so argument errors come
 * first, and both raise a Lua error when no game runs.
 */
#include "bindings/LuaDev.h"

#include "game/Game.h"
#include "game/views/GalaxyStats.h"
#include "game/views/GameViews.h"
#include "game/views/ShipViewController.h"
#include "game/views/WorldView.h"
#include "lua/LuaRun.h"

namespace {

int l_dev_galaxy_stats(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1));
    const int y = int(luaL_checkinteger(L, 2));
    const int z = int(luaL_checkinteger(L, 3));
    const int radius = int(luaL_checkinteger(L, 4));
    const char* names = luaL_checkstring(L, 5);
    if (!Cv::game)
        return luaL_error(L, "Game is not started");
    const std::string text = GalaxyStats::Run(Cv::game->GetGalaxy(), x, y, z, radius, names);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int l_dev_set_camera_offset(lua_State* L) {
    const double x = luaL_checknumber(L, 1), y = luaL_checknumber(L, 2), z = luaL_checknumber(L, 3);
    Game::Views* views = GameViews::Current();
    if (!views || !views->worldView)
        return luaL_error(L, "Dev.SetCameraOffset only works when there is a game running");
    CameraController* camera = views->worldView->GetShipViewController()->GetCameraController();
    // The trip through float rounds each coordinate to single precision, so 0.1 arrives as about
    // 0.10000000149. Without a camera controller the call does nothing.
    if (camera)
        camera->SetPosition(vector3d(double(float(x)), double(float(y)), double(float(z))));
    return 0;
}

} // namespace

namespace LuaDev {

void Register(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"GalaxyStats", l_dev_galaxy_stats},
        {"SetCameraOffset", l_dev_set_camera_offset},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "");
    lua_createtable(L, 0, 2);
    luaL_setfuncs(L, functions, 0);
    lua_setfield(L, -2, "Dev");
    // Restoring the saved height drops the import table, which lua_setfield leaves on the stack.
    lua_settop(L, top);
}

} // namespace LuaDev
