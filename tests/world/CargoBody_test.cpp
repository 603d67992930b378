/*
 * Tests cargo bodies built around a Lua value: their label and physical figures, how damage uses
 * up their hit points, and how the self-destruct timer runs. The fixture sets up the global model
 * cache and then the Lua state, and each test turns a snippet of Lua into the value its cargo
 * carries. Bodies are locals of the test, so they are gone before TearDown closes Lua and frees
 * the cache.
 */
#include <gtest/gtest.h>

#include "../scenegraph/SceneGraphTest.h"
#include "../support/TestGameBindings.h"
#include "../support/TestWorldGame.h"
#include "collision/CollisionContact.h"
#include "lua/LuaManager.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelCache.h"
#include "world/CargoBody.h"
#include "world/Frame.h"

namespace {

// Cargo containers of the shipped model with a script value in a game Lua
// state (no event queue: the events are checked with the scripts' classes).
class CargoTest : public SceneGraphTest {
protected:
    TestWorldGame worldGame;
    void SetUp() override {
        SceneGraphTest::SetUp();
        Frame::DeleteFrames();
        m_cache = std::make_unique<ModelCache>(s_renderer);
        // The global is a borrowed pointer; m_cache owns the cache, and TearDown clears the global
        // before freeing it.
        Cv::modelCache = m_cache.get();
        Lua::Init(nullptr, TestGameBindings::None());
        L = Lua::manager->GetLuaState();
    }
    void TearDown() override {
        Lua::Uninit();
        Frame::DeleteFrames();
        Cv::modelCache = nullptr;
        m_cache.reset();
        SceneGraphTest::TearDown();
    }
    // Runs a chunk that must return a value. The value is on top of the stack afterwards, is held
    // by the reference and then popped, so the stack stays balanced. If the chunk fails, the top
    // holds the error message, which the check prints.
    LuaRef Value(const char* code) {
        EXPECT_EQ(luaL_dostring(L, code), LUA_OK) << lua_tostring(L, -1);
        LuaRef ref(L, -1);
        lua_pop(L, 1);
        return ref;
    }
    std::unique_ptr<ModelCache> m_cache;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(CargoTest, NamedByItsValueAndPaintedAsAContainer) {
    CargoBody cargo(Value("return { GetName = function(self) return 'Hydrogen' end }"), 0.0f, 7);
    EXPECT_EQ(cargo.GetLabel(), "Hydrogen");
    EXPECT_EQ(cargo.GetModel()->GetName(), "cargo");
    EXPECT_EQ(cargo.GetMass(), 1.0);
    EXPECT_EQ(cargo.GetQuantity(), 7);
    EXPECT_FLOAT_EQ(cargo.GetHitPoints(), 1.0f);
    // Mass radius from the collision box, inertia of a solid sphere.
    EXPECT_NEAR(cargo.GetMassRadius(), 0.5 * cargo.GetCollMesh()->GetAabb().radius, 1e-12);
    EXPECT_NEAR(cargo.GetAngularInertia(), 0.4 * cargo.GetMassRadius() * cargo.GetMassRadius(), 1e-12);
}

// Damage counts in thousandths of a hit point: 600 and 400 take the starting 1.0 down to 0, and
// one more takes it to about -0.001. Destruction needs a value below zero, not zero itself.
TEST_F(CargoTest, DamageInThousandthsAndDestroyedOnce) {
    CargoBody cargo(Value("return { GetName = function() return 'Gold' end }"));
    const CollisionContact none;
    cargo.OnDamage(nullptr, 600, none);
    cargo.OnDamage(nullptr, 400, none);
    EXPECT_NEAR(cargo.GetHitPoints(), 0.0f, 1e-6f); // exactly spent: still there
    cargo.OnDamage(nullptr, 1, none);
    const float after = cargo.GetHitPoints();
    EXPECT_LT(after, 0.0f);
    // Gone for the scripts: a further hit changes nothing.
    cargo.OnDamage(nullptr, 500, none);
    EXPECT_EQ(cargo.GetHitPoints(), after);
}

// Six steps of 1/60 s make 0.1 s, twice the 0.05 s of the timed cargo. A timer of 0 means no
// countdown, so it must still be exactly 0 afterwards and not negative.
TEST_F(CargoTest, SelfDestructTimerRunsDownOnlyWhenSet) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    CargoBody forever(Value("return { GetName = function() return 'Tea' end }"), 0.0f);
    CargoBody timed(Value("return { GetName = function() return 'Tea' end }"), 0.05f);
    for (CargoBody* c : {&forever, &timed}) {
        c->SetFrame(root);
        for (int i = 0; i < 6; i++)
            c->TimeStepUpdate(StepContext::AtRate(1));
    }
    EXPECT_EQ(forever.GetSelfDestructTimer(), 0.0f);
    EXPECT_LE(timed.GetSelfDestructTimer(), 0.0f);
}
