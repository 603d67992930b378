#pragma once

#include "game/views/HyperspaceRoute.h"
#include "lua/LuaRef.h"

#include <functional>

#include <lua.hpp>

// The player's hyperdrive as the game's scripts describe it: the player's
// method "GetInstalledHyperdrive" gives the drive object (nil: none), whose
// methods "GetMaximumRange" (drive, player) and "GetDuration" (drive, player,
// distance, range) each answer a number. Script errors and non-number answers
// are fatal script errors. Lives for one route search; main thread only.
class LuaHyperdrive : public HyperdriveQuery {
public:
    // pushPlayer leaves the player's Lua object on the stack, or nil when
    // there is no player (which then has no drive).
    LuaHyperdrive(lua_State* L, std::function<void(lua_State*)> pushPlayer);

    bool HasDrive() override;
    float MaximumRange() override;
    float Duration(float distanceLy, float rangeLy) override;

    // Calls the named method of the player with the player as its only
    // argument and answers its one result (nil when the player is nil).
    static LuaRef CallPlayerMethod(lua_State* L, const std::function<void(lua_State*)>& pushPlayer,
                                   const char* method);

private:
    // Calls the drive's method with (drive, player, extra...) already pushed
    // after the function; answers its number.
    float CallDriveNumber(const char* method, int extraArgs, const float* extra);

    lua_State* m_lua;
    std::function<void(lua_State*)> m_pushPlayer;
    LuaRef m_drive;
};
