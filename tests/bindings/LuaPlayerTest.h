#pragma once

// A running game (no views) whose player is a real Player, with the script
// classes of paths, system bodies, bodies, ships and "Player", and the
// module "Space".

#include <string>

#include "../game/GameTest.h"
#include "bindings/LuaBody.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaPlayer.h"
#include "bindings/LuaShip.h"
#include "bindings/LuaSpace.h"
#include "core/Lang.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaTimer.h"
#include "ship/Player.h"
#include "world/CargoBody.h"
#include "world/ModelBody.h"
#include "world/Star.h"

// The script classes of paths, system bodies and bodies down to "Player",
// for a game test with views or without.
inline void RegisterPlayerClasses(lua_State* L) {
    LuaObject<SystemPath>::RegisterClass();
    LuaObject<SystemBody>::RegisterClass();
    LuaBody::Register(L);
    LuaObject<ModelBody>::CreateClassWithPromotion(nullptr, nullptr);
    LuaObject<CargoBody>::CreateClassWithPromotion(nullptr, nullptr);
    LuaObject<Star>::CreateClassWithPromotion(nullptr, nullptr);
    LuaShip::Register(L);
    LuaPlayer::Register(L);
}

class LuaPlayerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterPlayerClasses(L);
        LuaSpace::Register(L);
        ASSERT_EQ(Run("Space = require 'Space' SystemPath = require 'SystemPath'"), "");
    }

    void TearDown() override {
        lua_gc(L, LUA_GCCOLLECT, 0);
        GameTest::TearDown();
    }
    // Starts the game at Sol's star; the player is the global "player".
    ::Player* Start() {
        NewGame();
        auto* player = dynamic_cast<::Player*>(Cv::player);
        LuaObject<Body>::PushToLua(L, player);
        lua_setglobal(L, "player");
        return player;
    }
    // An error text without the place in the test's chunk that Lua puts
    // before it.
    static std::string WithoutPlace(const std::string& error) {
        if (error.rfind("[string ", 0) != 0)
            return error;
        const size_t end = error.find("]:");
        const size_t colon = end == std::string::npos ? end : error.find(": ", end + 2);
        return colon == std::string::npos ? error : error.substr(colon + 2);
    }
    // Runs a chunk; its error text (without the place), or "".
    std::string Run(const std::string& code) {
        std::string error;
        if (luaL_dostring(L, code.c_str()) != LUA_OK)
            error = WithoutPlace(lua_tostring(L, -1));
        lua_settop(L, 0);
        return error;
    }
    // The values a chunk returns (a plain expression is returned), each
    // through tostring, joined by spaces; or "error: " and the error.
    std::string Eval(const std::string& chunk) {
        const std::string body = chunk.find("return ") != std::string::npos ? chunk : "return " + chunk;
        const std::string code = "local function f() " + body +
                                 " end local r = table.pack(f()) local t = {} for i = 1, r.n do "
                                 "t[i] = tostring(r[i]) end return table.concat(t, ' ')";
        std::string result;
        if (luaL_dostring(L, code.c_str()) == LUA_OK)
            result = lua_tostring(L, -1);
        else
            result = std::string("error: ") + WithoutPlace(lua_tostring(L, -1));
        lua_settop(L, 0);
        return result;
    }
};

// With the modules the script class "Player" requires (Game, Timer), for
// tests that run the player's script methods.
class LuaPlayerScriptTest : public LuaPlayerTest {
protected:
    void SetUp() override {
        LuaPlayerTest::SetUp();
        LuaGame::Register(L);
        Cv::luaTimer = new LuaTimer();
        LuaTimer::Register();
    }
    void TearDown() override {
        Cv::luaTimer->RemoveAll();
        delete Cv::luaTimer;
        Cv::luaTimer = nullptr;
        LuaPlayerTest::TearDown();
    }
};
