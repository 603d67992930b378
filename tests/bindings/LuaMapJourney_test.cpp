// A running game driven as the sector map screen drives it: find a system by
// name, plot a route of several jumps to it, set each leg as the hyperspace
// target, start the jump and fly through hyperspace until the player arrives.

#include "../game/ViewsGL.h"
#include "LuaPlayerTest.h"
#include "app/CvGlobals.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaSectorView.h"
#include "galaxy/StarSystem.h"
#include "game/views/SectorView.h"
#include "graphics/Graphics.h"

namespace {

class LuaMapJourneyTest : public LuaPlayerTest {
protected:
    void SetUp() override {
        LuaPlayerTest::SetUp();
        LuaObject<StarSystem>::RegisterClass();
        LuaGame::Register(L);
        LuaSectorView::Register(L);
        LuaSectorView::RegisterMap(L);
        m_frontEnd->pushPlayer = PushTestPlayer;
        ASSERT_EQ(Run("Game = require 'Game' require 'Ship' require 'Hyperdrive'"), "");
        Start();
        // The map finds systems among the sectors it has drawn.
        renderer = ViewsTestRenderer();
        ASSERT_TRUE(renderer);
        Cv::renderer = renderer;
        target = MakePixelTarget(renderer, kViewSize, kViewSize);
        view = std::make_unique<SectorView>(Cv::game);
        view->SetRenderer(renderer);
        ASSERT_EQ(Run("v = Game.sectorView"), "");
    }
    void TearDown() override {
        lua_gc(L, LUA_GCCOLLECT, 0);
        view.reset();
        renderer->SetRenderTarget(nullptr);
        target.reset();
        Cv::renderer = nullptr;
        LuaPlayerTest::TearDown();
    }
    // One frame: the game's step, the sector view's update and drawing, the
    // events.
    void Frame(float step) {
        Cv::frameTime = 0.016f;
        Cv::game->TimeStep(step);
        view->Update();
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        view->Draw3D();
        renderer->FlushCommandBuffers();
        LuaEvent::Emit();
    }
    // Steps until the player is out of hyperspace in a system again, or a
    // simulated year has passed.
    void FlyLeg() {
        for (int i = 0; i < 10 && !Cv::game->IsHyperspace(); ++i)
            Frame(1.0f);
        ASSERT_TRUE(Cv::game->IsHyperspace()) << Eval("player:GetFlightState()");
        for (int i = 0; i < 24 * 365 && Cv::game->IsHyperspace(); ++i)
            Frame(3600.0f);
        ASSERT_FALSE(Cv::game->IsHyperspace());
    }

    WatchingRenderer* renderer = nullptr;
    std::unique_ptr<Graphics::RenderTarget> target;
    std::unique_ptr<SectorView> view;
};

// The screen's own calls: the drive's duration for the target's distance,
// then the jump with a 5 s countdown.
const char* const startJump = R"(
    function startJump()
        local target = v:GetHyperspaceTargetSystemPath()
        local drive = player:GetInstalledHyperdrive()
        local range = drive:GetMaximumRange(player)
        local distance = v:GetCurrentSystemPath():DistanceTo(target)
        return player:InitiateHyperjumpTo(target, 5, drive:GetDuration(player, distance, range), {})
    end
)";

TEST_F(LuaMapJourneyTest, FindRouteTargetJumpArrive) {
    ASSERT_EQ(Run(startJump), "");
    // A class 2 drive in a fully loaded courier: about 27 light years, which
    // leads out of the sparse neighbourhood of Sol in a few jumps.
    ASSERT_EQ(
        Run("player:setprop('hyperclass_cap', 2) player:setprop('mass_cap', 30) player:UpdateEquipStats()"),
        "");
    const double range = std::stod(Eval("(player:GetHyperspaceRange())"));
    ASSERT_GT(range, 1.0);

    Frame(1.0f / 60.0f);
    // A destination two or three jumps away that the drive can reach; the
    // player then looks it up by its name.
    ASSERT_EQ(Run("sol = v:GetCurrentSystemPath() range = " + std::to_string(range) + R"(
        for _, path in ipairs(v:GetMap():SearchNearbyStarSystemsByName('')) do
            local d = sol:DistanceTo(path)
            if d > 1.5 * range and d < 3 * range then
                v:SetSelectedPath(path)
                if v:AutoRoute() == 'OKAY' and v:GetRouteSize() >= 2 then
                    name = path:GetStarSystem().name
                    break
                end
            end
        end
        v:ClearRoute()
        v:ResetView())"),
              "");
    const std::string name = Eval("name");
    ASSERT_NE(name, "nil");
    ASSERT_EQ(Run("found = v:GetMap():SearchNearbyStarSystemsByName('" + name + "')"), "");
    ASSERT_EQ(Run("for _, path in ipairs(found) do "
                  "if not destination and path:GetStarSystem().name == name then destination = path end end "
                  "v:SwitchToPath(destination)"),
              "");
    EXPECT_EQ(Eval("v:GetSelectedSystemPath():IsSameSystem(destination)"), "true");

    ASSERT_EQ(Eval("v:AutoRoute()"), "OKAY");
    const int legs = std::stoi(Eval("v:GetRouteSize()"));
    ASSERT_GE(legs, 2) << "range " << range;
    EXPECT_EQ(Eval("v:GetRoute()[#v:GetRoute()]:IsSameSystem(destination)"), "true");
    // Every leg is within the drive's range.
    EXPECT_EQ(Eval("return (function() local from = v:GetCurrentSystemPath() "
                   "for _, to in ipairs(v:GetRoute()) do "
                   "if from:DistanceTo(to) > " +
                   std::to_string(range) + " then return false end from = to end return true end)()"),
              "true");

    for (int leg = 1; leg <= legs; ++leg) {
        const std::string step = "leg " + std::to_string(leg);
        ASSERT_EQ(Run("v:SetHyperspaceTarget(v:GetRoute()[" + std::to_string(leg) + "])"), "") << step;
        ASSERT_EQ(Eval("startJump()"), "OK") << step;
        FlyLeg();
        ASSERT_EQ(Eval("Game.system.path:IsSameSystem(v:GetRoute()[" + std::to_string(leg) + "])"), "true")
            << step;
        EXPECT_EQ(Eval("v:GetCurrentSystemPath():IsSameSystem(Game.system.path)"), "true") << step;
        EXPECT_EQ(Eval("player:GetFlightState()"), "FLYING") << step;
    }
    EXPECT_EQ(Eval("Game.system.name"), name);
}

} // namespace
