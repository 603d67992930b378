#pragma once

// Ships of the shipped data in a real Space, with a Lua handler recording
// the events that reach it.

#include "ShipTest.h"

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/RecordedEvents.h"
#include "../support/SteppedSpace.h"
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

class ShipInSpace : public ShipTest, protected SteppedSpace, protected RecordedEvents {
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
        // The event's name and its argument after the ship.
        StartRecording(L, "name .. ' ' .. tostring(b)");
    }
    void TearDown() override {
        m_space.reset();
        LuaEvent::Uninit();
        ShipTest::TearDown();
    }
    Ship* Add(const char* type, const vector3d& pos = vector3d(0.0)) {
        return AddToRoot(new TestShip(type), pos);
    }
};
