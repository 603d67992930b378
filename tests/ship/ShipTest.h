#pragma once

// Ships of the shipped "ships" folder and models, through the real model
// cache and a game Lua state (with the game's bindings a fixture lists).

#include <gtest/gtest.h>

#include "../scenegraph/SceneGraphTest.h"
#include "../support/ShipBodiesEnvironment.h"
#include "../support/TestGameBindings.h"
#include "../support/TestGameClock.h"
#include "../support/TestPlayerGame.h"
#include "../support/TestShipGame.h"
#include "../support/TestWorldGame.h"
#include "core/SyncJobQueue.h"
#include "lua/LuaManager.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "ship/GunManager.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipController.h"
#include "ship/SpaceStation.h"
#include "world/Frame.h"

// A ship whose hyperjump data a test may set.
class TestShip : public Ship {
public:
    using Ship::Ship;
    HyperspaceData& Hyperspace() { return m_hyperspace; }
};

// Leaves thrusters and guns to the test, as the player's controls would.
class ManualController : public ShipController {
public:
    void StaticUpdate(const StepContext&) override {}
};

class ShipTest : public SceneGraphTest {
protected:
    static void SetUpTestSuite() {
        SceneGraphTest::SetUpTestSuite();
        if (ShipType::definitions.empty() || !ShipType::FindDefinition("courier")) {
            ShipType::definitions.clear();
            ShipType::playableIds.clear();
            ShipType::staticIds.clear();
            ShipType::missileIds.clear();
            ShipType::loaded = false;
            ShipType::Init();
        }
    }
    void SetUp() override {
        SceneGraphTest::SetUp();
        m_clock = std::make_unique<TestGameClock>();
        m_shipGame = std::make_unique<TestShipGame>();
        m_worldGame = std::make_unique<TestWorldGame>();
        // Starports get stations once a test loads the station types.
        m_worldGame->makeStation = [](SystemBody* body) -> Body* { return SpaceStation::MakeFor(body); };
        m_playerGame = std::make_unique<TestPlayerGame>();
        Frame::DeleteFrames();
        m_cache = std::make_unique<ModelCache>(s_renderer);
        Cv::modelCache = m_cache.get();
        Lua::Init(&m_scriptJobs, bindings);
        L = Lua::manager->GetLuaState();
    }
    void TearDown() override {
        Lua::Uninit();
        m_playerGame.reset();
        m_worldGame.reset();
        m_shipGame.reset();
        m_clock.reset();
        Frame::DeleteFrames();
        Cv::modelCache = nullptr;
        m_cache.reset();
        SceneGraphTest::TearDown();
    }
    // A 1000 m/s gun with a 5 s shot life on the ship's nose; null when it
    // could not be mounted.
    static GunManager* MountLaser(Ship* ship) {
        GunManager* guns = ship->GetComponent<GunManager>();
        GunManager::WeaponData laser;
        laser.projectile.speed = 1000;
        laser.projectile.lifespan = 5;
        if (!guns->AddWeaponMount("nose", "no_such_tag", vector2f(10, 10)) ||
            !guns->MountWeapon("nose", laser))
            return nullptr;
        return guns;
    }

    std::unique_ptr<TestGameClock> m_clock;
    std::unique_ptr<TestShipGame> m_shipGame;
    std::unique_ptr<TestWorldGame> m_worldGame;
    std::unique_ptr<TestPlayerGame> m_playerGame;
    std::unique_ptr<ModelCache> m_cache;
    // The scripts' jobs (a loaded game's save document is freed by one) wait
    // here unrun; those still waiting are deleted with the Lua state.
    SyncJobQueue m_scriptJobs;
    // The game's bindings the Lua state is made with; fixtures above list theirs.
    TestGameBindings bindings;
    lua_State* L = nullptr;
};
