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
#include "../support/RecordedEvents.h"
#include "../support/SteppedSpace.h"
#include "bindings/LuaBody.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaSceneGraph.h"
#include "bindings/LuaShip.h"
#include "bindings/LuaShipDef.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/SystemPath.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "world/BodyComponentDB.h"
#include "world/CargoBody.h"
#include "world/HyperspaceCloud.h"
#include "world/ModelBody.h"
#include "world/Space.h"

class LuaShipTest : public ShipTest, protected SteppedSpace, protected RecordedEvents {
protected:
    void SetUp() override {
        AddBodyAndGalaxyClasses(bindings);
        bindings.classes.push_back(LuaShip::Register);
        bindings.modules.insert(bindings.modules.end(), {LuaShipDef::Register, LuaSceneGraph::Register});
        ShipTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
        m_worldGame->currentSpace = [this] { return m_space.get(); };
        m_clock->Run(m_time);
        // Without the UI its script packages cannot load: a fatal script
        // error the handler keeps instead of ending the program.
        Lua::SetFatalHandler([](const std::string& message) { Fatals().push_back(message); });
        Lua::InitModules();
        Fatals().clear();
        ASSERT_EQ(Run("Ship = require 'Ship' ShipDef = require 'ShipDef' "
                      "SystemPath = require 'SystemPath' CargoValue = require 'CargoValue'"),
                  "");
        // The event's name, the ship's label and the argument after it.
        StartRecording(L, "name .. ' ' .. a:GetLabel() .. ' ' .. tostring(b)");
    }
    void TearDown() override {
        m_space.reset();
        Lua::UninitModules();
        EXPECT_TRUE(Fatals().empty()) << Fatals().front();
        Lua::SetFatalHandler(nullptr);
        ShipTest::TearDown();
    }

    Ship* Add(const char* type, const vector3d& pos = vector3d(0.0)) {
        return AddToRoot(new TestShip(type), pos);
    }
    // A container of the script global "value" 50 m from the origin, as a
    // ship's scoop meets it.
    CargoBody* AddContainer(uint8_t quantity = 1) {
        lua_getglobal(L, "value");
        LuaRef value(L, -1);
        lua_pop(L, 1);
        auto* cargo = new CargoBody(value, 0, quantity);
        cargo->SetFrame(m_space->GetRootFrame());
        cargo->SetPosition(vector3d(0, 0, 50));
        m_space->AddBody(cargo);
        return cargo;
    }
    void Global(const char* name, Body* b) {
        LuaObject<Body>::PushToLua(L, b);
        lua_setglobal(L, name);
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
    static std::vector<std::string>& Fatals() {
        static std::vector<std::string> messages;
        return messages;
    }

    ShipLogCapture m_log;
};
