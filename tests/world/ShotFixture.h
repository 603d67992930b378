#pragma once

#include <gtest/gtest.h>

#include "../galaxy/GalaxyTestSetup.h"
#include "../scenegraph/SceneGraphTest.h"
#include "../support/SavedSpace.h"
#include "../support/TestGameBindings.h"
#include "../support/TestWorldGame.h"
#include "WorldTestBodies.h"
#include "collision/CollisionSpace.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "lua/LuaManager.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "world/Space.h"

// A crate-shaped stand-in for a ship (the "cargo" model's 1.2 m box) that
// counts the hits it takes.
class Target : public TestDynamic {
public:
    Target() { SetModel("cargo"); }
    Target(const nlohmann::json& obj, Space* space) : TestDynamic(obj, space) {}
    bool OnDamage(Body* attacker, float damage, const CollisionContact& c) override {
        hits++;
        lastAttacker = attacker;
        return TestDynamic::OnDamage(attacker, damage, c);
    }
    int hits = 0;
    Body* lastAttacker = nullptr;
};

// Rays through a crate's centre run along the diagonal edge of its face
// triangles, which the triangle test misses: tests aim off-centre.

// Bolts and beams in a frame of their own in the Space of a star system, far
// out from its star, with
// the shipped models, a game Lua state and a GL renderer for their drawing.
class ShotTest : public SceneGraphTest {
protected:
    TestWorldGame worldGame;
    void SetUp() override {
        SceneGraphTest::SetUp();
        Frame::DeleteFrames();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        m_cache = std::make_unique<ModelCache>(s_renderer);
        Cv::modelCache = m_cache.get();
        Lua::Init(nullptr, TestGameBindings::None());
        L = Lua::manager->GetLuaState();
        Body::RegisterRestorer(OBJECT_SHIP,
                               [](const nlohmann::json& o, Space* s) -> Body* { return new Target(o, s); });
        space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
        worldGame.currentSpace = [this] { return space.get(); };
        frame = Frame::CreateFrame(space->GetRootFrame(), "far out", Frame::FLAG_DEFAULT, 1e6);
        Frame::GetFrame(frame)->SetPosition(vector3d(1e13, 0, 0));
        Frame::GetFrame(frame)->UpdateRootRelativeVars();
    }
    void TearDown() override {
        space.reset();
        Lua::Uninit();
        Frame::DeleteFrames();
        Cv::modelCache = nullptr;
        m_cache.reset();
        SceneGraphTest::TearDown();
    }

    // Adds a body at (x, y, z) in the test's frame.
    template <typename B>
    B* Place(B* b, double x, double y = 0, double z = 0) {
        b->SetFrame(frame);
        b->SetPosition(vector3d(x, y, z));
        space->AddBody(b);
        return b;
    }
    // Rays see geoms as of the last rebuild of the trees.
    void RebuildTrees() { Frame::GetFrame(frame)->GetCollisionSpace()->RebuildObjectTrees(); }
    bool Contains(const Body* b) const {
        const auto& bodies = space->GetBodies();
        return std::find(bodies.begin(), bodies.end(), b) != bodies.end();
    }
    // Saves, loads into a new Space and saves again.
    std::pair<std::string, std::string> RoundTrip() {
        nlohmann::json first = SavedSpace(*space);
        space.reset();
        space = std::make_unique<Space>(nullptr, TestGalaxy(), first, now);
        nlohmann::json second = SavedSpace(*space);
        return {first.dump(), second.dump()};
    }
    // Mining hits give containers of a cargo named "Ore".
    void MineOre() {
        worldGame.miningCargo = [this](SystemBody*) {
            return Value("return { GetName = function() return 'Ore' end }");
        };
    }
    LuaRef Value(const char* code) {
        EXPECT_EQ(luaL_dostring(L, code), LUA_OK) << lua_tostring(L, -1);
        LuaRef ref(L, -1);
        lua_pop(L, 1);
        return ref;
    }

    std::unique_ptr<ModelCache> m_cache;
    std::unique_ptr<Space> space;
    lua_State* L = nullptr;
    FrameId frame;
    double now = 0.0;
};
