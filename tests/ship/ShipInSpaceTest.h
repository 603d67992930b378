#pragma once

// Ships of the shipped data in a real Space, with a Lua handler recording
// the events that reach it.

#include "ShipTest.h"

#include "../galaxy/GalaxyTestSetup.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "lua/LuaEvent.h"
#include "world/Space.h"

// Holds a departed ship, as a hyperspace cloud does.
class HoldingCloud : public Body {
public:
    explicit HoldingCloud(Ship* ship) : ship(ship) {}
    ~HoldingCloud() override { delete ship; }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
    Ship* ship;
};

class ShipInSpace : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), nullptr);
        m_worldGame->currentSpace = [this] { return m_space.get(); };
        m_clock->Run(m_time);
        LuaEvent::Init();
        LuaObject<Body>::CreateClassWithPromotion(nullptr, nullptr);
        // The ship's parent class, which the bindings give methods.
        LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
        LuaObject<Ship>::CreateClassWithPromotion(nullptr, nullptr);
        ASSERT_EQ(luaL_dostring(L, "Event = require 'Event' seen = {} "
                                   "function record(name) Event.Register(name, function(ship, arg) "
                                   "seen[#seen + 1] = name .. ' ' .. tostring(arg) end) end"),
                  LUA_OK)
            << lua_tostring(L, -1);
    }
    void TearDown() override {
        m_space.reset();
        LuaEvent::Uninit();
        ShipTest::TearDown();
    }
    Ship* Add(const char* type, const vector3d& pos = vector3d(0.0)) {
        auto* ship = new TestShip(type);
        ship->SetFrame(m_space->GetRootFrame());
        ship->SetPosition(pos);
        m_space->AddBody(ship);
        return ship;
    }
    // One physics step of dt seconds, then the events.
    void Step(float dt) {
        m_time += dt;
        m_space->TimeStep(StepContext{dt, m_time, m_rate});
        m_space->FinishStep();
        LuaEvent::Emit();
    }
    std::string Seen(int i) {
        lua_getglobal(L, "seen");
        lua_rawgeti(L, -1, i);
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        return s;
    }
    int SeenCount() {
        lua_getglobal(L, "seen");
        const int n = int(lua_rawlen(L, -1));
        lua_pop(L, 1);
        return n;
    }
    void Record(const char* name) {
        ASSERT_EQ(luaL_dostring(L, (std::string("record('") + name + "')").c_str()), LUA_OK);
    }

    std::unique_ptr<Space> m_space;
    double m_time = 0;
    // The time acceleration the steps run at.
    double m_rate = 1;
};
