#pragma once

// Ships of the shipped "ships" folder in a real Space of the home system,
// with the script classes of bodies, ships, paths and the ShipDef table, the
// scripts' "Ship" methods and the event queue.

#include <string>
#include <utility>
#include <vector>

#include "../galaxy/GalaxyTestSetup.h"
#include "../ship/ShipTest.h"
#include "../ship/ShipTestSupport.h"
#include "../support/BodyScriptClasses.h"
#include "../support/TestLuaGameClock.h"
#include "bindings/LuaSceneGraph.h"
#include "bindings/LuaShip.h"
#include "bindings/LuaShipDef.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/SystemPath.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaUtils.h"
#include "world/CargoBody.h"
#include "world/HyperspaceCloud.h"
#include "world/ModelBody.h"
#include "world/Space.h"

class LuaShipTest : public ShipTest {
protected:
    TestLuaGameClock m_clock;
    void SetUp() override {
        AddBodyAndGalaxyClasses(bindings);
        bindings.classes.push_back(LuaShip::Register);
        bindings.modules.insert(bindings.modules.end(), {LuaShipDef::Register, LuaSceneGraph::Register});
        ShipTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0));
        m_worldGame->currentSpace = [this] { return m_space.get(); };
        m_shipGame->gameTime = [this] { return m_time; };
        // Without the UI its script packages cannot load: a fatal script
        // error the handler keeps instead of ending the program.
        Lua::SetFatalHandler([](const std::string& message) { Fatals().push_back(message); });
        Lua::InitModules();
        Fatals().clear();
        ASSERT_EQ(Run("Ship = require 'Ship' ShipDef = require 'ShipDef' Event = require 'Event' "
                      "SystemPath = require 'SystemPath' CargoValue = require 'CargoValue' seen = {} "
                      "function record(name) Event.Register(name, function(ship, arg) "
                      "seen[#seen + 1] = name .. ' ' .. ship:GetLabel() .. ' ' .. tostring(arg) end) end"),
                  "");
    }
    void TearDown() override {
        m_space.reset();
        Lua::UninitModules();
        EXPECT_TRUE(Fatals().empty()) << Fatals().front();
        Lua::SetFatalHandler(nullptr);
        ShipTest::TearDown();
    }

    Ship* Add(const char* type, const vector3d& pos = vector3d(0.0)) {
        auto* ship = new TestShip(type);
        ship->SetFrame(m_space->GetRootFrame());
        ship->SetPosition(pos);
        m_space->AddBody(ship);
        return ship;
    }
    void Global(const char* name, Body* b) {
        LuaObject<Body>::PushToLua(L, b);
        lua_setglobal(L, name);
    }
    // One physics step of dt seconds, then the events.
    void Step(float dt) {
        m_time += dt;
        m_space->TimeStep(StepContext{dt, m_time, m_rate});
        LuaEvent::Emit();
    }
    // Runs code; the error text, or the empty text.
    std::string Run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }
    // An expression's value as text (tostring of each result, joined by
    // spaces), or "error: " and the error.
    std::string Eval(const std::string& expression) {
        const std::string code = "local r = table.pack(" + expression +
                                 ") local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end "
                                 "return table.concat(t, ' ')";
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == LUA_OK &&
            lua_pcall(L, 0, 1, 0) == LUA_OK)
            result = lua_tostring(L, -1);
        else
            result = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    // Each expression gives its text exactly, or for an expected "error: "
    // an error containing the rest.
    void ExpectAll(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [expression, expected] : cases) {
            const std::string got = Eval(expression);
            if (expected.rfind("error: ", 0) == 0)
                EXPECT_NE(got.find(expected.substr(7)), std::string::npos) << expression << " gave " << got;
            else
                EXPECT_EQ(got, expected) << expression;
        }
    }
    std::vector<std::string> Seen() {
        std::vector<std::string> out;
        lua_getglobal(L, "seen");
        for (int i = 1; i <= int(lua_rawlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    static std::vector<std::string>& Fatals() {
        static std::vector<std::string> messages;
        return messages;
    }

    std::unique_ptr<Space> m_space;
    double m_time = 0;
    // The time acceleration the steps run at.
    double m_rate = 1;
    ShipLogCapture m_log;
};
