#pragma once

// A running game without views: the shipped galaxy, ship types and models,
// a game Lua state with the event queue, and a player ship whose hyperjump
// a test may set up.

#include "../galaxy/GalaxyTestSetup.h"
#include "../ship/PlayerTest.h"
#include "../ship/ShipTest.h"
#include "../support/RecordedEvents.h"
#include "../support/TestGameFrontEnd.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/Sector.h"
#include "game/Game.h"
#include "game/views/GameInputBindings.h"
#include "lua/LuaEvent.h"
#include "lua/LuaObject.h"
#include "lua/LuaSerializer.h"
#include "terrain/Planet.h"
#include "world/Space.h"

// The hyperjump data of the game's player, open to the test.
class PlayerHyperspace : public Player {
public:
    static HyperspaceData& Of(::Player* player) { return player->*(&PlayerHyperspace::m_hyperspace); }
};

class GameTest : public ShipTest, protected RecordedEvents {
protected:
    static void SetUpTestSuite() {
        InitTestFileSystem();
        ShipTest::SetUpTestSuite();
    }
    void SetUp() override {
        ShipTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        TestGalaxy();
        Game::RegisterServices();
        m_controls.Start(GameInputBindings::Register);
        m_frontEnd = std::make_unique<TestGameFrontEnd>();
        LuaEvent::Init();
        m_serializer = std::make_unique<LuaSerializer>();
        Cv::luaSerializer = m_serializer.get();
        LuaSerializer::Register();
        LuaObject<Body>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<Ship>::CreateClassWithPromotion(nullptr, nullptr);
        StartRecording(L, "name");
    }
    void TearDown() override {
        delete Cv::game;
        Cv::game = nullptr;
        Cv::player = nullptr;
        LuaEvent::Uninit();
        Cv::luaSerializer = nullptr;
        m_serializer.reset();
        m_frontEnd.reset();
        // Planets a test asked for end with it.
        Planet::Uninit();
        m_controls.Stop();
        ShipTest::TearDown();
    }

    std::unique_ptr<TestGameFrontEnd> m_frontEnd;
    std::unique_ptr<LuaSerializer> m_serializer;
    PlayerControls m_controls;

    // Sol's star, where every new game of these tests starts.
    static SystemPath Sun() { return SystemPath(0, 0, 0, 0, 0); }
    Game* NewGame(const SystemPath& at = Sun()) { return new Game(at, 0.0, "courier"); }
    // A hand-made system of the neighbouring sector (data/systems).
    static SystemPath NearbySystem() { return SystemPath(-1, 0, 0, 0); }
    ::Player* Player() { return Cv::player; }
};
