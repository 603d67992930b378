#pragma once

// Stations of the shipped "stations" folder in the Sol system's Space, with
// real ships of the shipped types and their events reaching Lua handlers.

#include "ShipTest.h"

#include <string>

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/RecordedEvents.h"
#include "../support/SteppedSpace.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaEvent.h"
#include "ship/SpaceStation.h"
#include "world/Space.h"

// A ship whose gear a test may lower at once and that may claim to be the
// player's.
class StationShip : public Ship {
public:
    using Ship::Ship;
    bool player = false;
    bool manual = false;
    bool IsType(PhysicsObjectType t) const override {
        return (player && t == OBJECT_PLAYER) || Ship::IsType(t);
    }
    bool IsManuallyPiloted() const override { return manual; }
    void GearDown() {
        m_wheelState = 1.0f;
        m_wheelTransition = 0;
    }
};

class StationTest : public ShipTest, protected SteppedSpace, protected RecordedEvents {
protected:
    static void SetUpTestSuite() {
        ShipTest::SetUpTestSuite();
        InitTestFileSystem();
    }
    void SetUp() override {
        ShipTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        // Types hold model templates of the cache: load them with this one.
        SpaceStationType::stationTypes.clear();
        SpaceStationType::surfaceTypes.clear();
        SpaceStationType::orbitalTypes.clear();
        SpaceStationType::loaded = false;
        SpaceStation::Init();
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
        m_worldGame->currentSpace = [this] { return m_space.get(); };
        m_clock->Run(m_time);
        LuaEvent::Init();
        LuaObject<Body>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<Ship>::CreateClassWithPromotion(nullptr, nullptr);
        // The model-body class lives with the script bindings; stations only
        // need its name here.
        LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
        LuaObject<SpaceStation>::CreateClassWithPromotion(nullptr, nullptr);
        // The event's name and its third argument (a bay, for docking).
        StartRecording(L, "name .. ' ' .. tostring(c)");
    }
    void TearDown() override {
        m_space.reset();
        LuaEvent::Uninit();
        SpaceStationType::stationTypes.clear();
        SpaceStationType::surfaceTypes.clear();
        SpaceStationType::orbitalTypes.clear();
        SpaceStationType::loaded = false;
        ShipTest::TearDown();
    }
    SpaceStation* Station(const std::string& name) {
        for (Body* body : m_space->GetBodies())
            if (body->IsType(OBJECT_SPACESTATION) && body->GetLabel() == name)
                return static_cast<SpaceStation*>(body);
        return nullptr;
    }
    // The first station of that type.
    SpaceStation* StationOfType(const std::string& type) {
        for (Body* body : m_space->GetBodies())
            if (body->IsType(OBJECT_SPACESTATION) &&
                static_cast<SpaceStation*>(body)->GetStationType()->id == type)
                return static_cast<SpaceStation*>(body);
        return nullptr;
    }
    // The starport of that name again, alone in the root frame far from
    // every other body (no gravity, no frame changes). The generated one
    // leaves at the next step, so that a saved world lists each starport once.
    SpaceStation* AddLoneStation(const std::string& name) {
        if (SpaceStation* generated = Station(name))
            m_space->KillBody(generated);
        for (const auto& sbody : m_space->GetStarSystem()->GetBodies())
            if (sbody->name == name) {
                auto* station = new SpaceStation(sbody.Get());
                station->SetFrame(m_space->GetRootFrame());
                station->SetPosition(vector3d(1e13, 0, 0));
                m_space->AddBody(station);
                return station;
            }
        return nullptr;
    }
    // A ship in the station's frame, at a position relative to the station.
    StationShip* AddShip(const char* type, SpaceStation* station, const vector3d& offset) {
        auto* ship = new StationShip(type);
        ship->SetFrame(station->GetFrame());
        ship->SetPosition(station->GetPosition() + station->GetOrient() * offset);
        ship->SetOrient(station->GetOrient());
        m_space->AddBody(ship);
        return ship;
    }
};
