/*
 * Drives the sector view and its map from Lua in a new game and checks both the answers and the
 * refusals. The fixture registers the script classes, starts the game, creates the view and only
 * then lets a script fetch it, since Game.sectorView needs both to exist. The tests edit a route,
 * pass paths that name no star system, ask for an automatic route without a drive, and create maps
 * that belong to scripts.
 */
#include "../game/GameTest.h"
#include "../support/LuaText.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaSectorView.h"
#include "game/views/SectorMap.h"
#include "game/views/SectorView.h"

namespace {

// A game with its sector view reached through Game.sectorView; the player's
// scripts are a plain table without a hyperdrive.
class LuaSectorViewTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        LuaObject<SystemPath>::RegisterClass();
        LuaGame::Register(L);
        LuaSectorView::Register(L);
        LuaSectorView::RegisterMap(L);
        // The global is looked up at each call, so it may be set here before the script below has
        // created testPlayer.
        m_frontEnd->pushPlayer = [](lua_State* l) { lua_getglobal(l, "testPlayer"); };
        NewGame();
        view = std::make_unique<SectorView>(Cv::game);
        ASSERT_EQ(RunLua(L, "Game = require 'Game' SystemPath = require 'SystemPath' "
                            "SectorMap = require 'SectorMap' "
                            "testPlayer = { GetInstalledHyperdrive = function() return nil end } "
                            "v = Game.sectorView "
                            "sol = SystemPath.New(0, 0, 0, 0) near = SystemPath.New(-1, 0, 0, 0) "
                            "other = SystemPath.New(0, 0, -1, 0)"),
                  "");
    }
    void TearDown() override {
        // Collects what scripts have dropped, such as their own maps, while the view and the game
        // still exist.
        lua_gc(L, LUA_GCCOLLECT, 0);
        view.reset();
        GameTest::TearDown();
    }

    std::unique_ptr<SectorView> view;
};

// Positions count from 1, and one outside the route gives false, not an error. The first six rows
// must change nothing, so the size is still 3. After that sol, near, other becomes near, sol,
// other by the move, then near, sol, sol by the update, and near, sol once item 2 is removed.
TEST_F(LuaSectorViewTest, RouteEditingFromScripts) {
    ASSERT_EQ(RunLua(L, "v:AddToRoute(sol) v:AddToRoute(near) v:AddToRoute(other)"), "");
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"v:MoveRouteItemUp(1)", "false"},
        {"v:MoveRouteItemDown(3)", "false"},
        {"v:RemoveRouteItem(4)", "false"},
        {"v:RemoveRouteItem(0)", "false"},
        {"v:UpdateRouteItem(0, near)", "false"},
        {"v:UpdateRouteItem(4, near)", "false"},
        {"v:GetRouteSize()", "3"},
        {"v:MoveRouteItemDown(1)", "true"},
        {"v:GetRoute()[1] == near", "true"},
        {"v:UpdateRouteItem(3, sol)", "true"},
        {"v:GetRoute()[3] == sol", "true"},
        {"v:RemoveRouteItem(2)", "true"},
        {"v:GetRouteSize()", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvalLua(L, c.call), c.result) << c.call;
    EXPECT_EQ(RunLua(L, "v:ClearRoute()"), "");
    EXPECT_EQ(EvalLua(L, "v:MoveRouteItemDown(1)"), "false");
}

// A path to a sector alone and a path to a system number the sector lacks are both errors for
// these calls. IsCenteredOn just answers false, and SetSelectedPath accepts the sector path.
TEST_F(LuaSectorViewTest, PathsMustNameSystems) {
    for (const char* call :
         {"v:AddToRoute(SystemPath.New(0, 0, 0))", "v:AddToRoute(SystemPath.New(0, 0, 0, 999))",
          "v:SetHyperspaceTarget(SystemPath.New(0, 0, 0))", "v:SwitchToPath(SystemPath.New(5, 5, 5))",
          "v:GetMap():GotoSystemPath(SystemPath.New(0, 0, 0, 999))"})
        EXPECT_TRUE(Contains(RunLua(L, call), "does not name an existing star system")) << call;
    EXPECT_EQ(EvalLua(L, "v:GetMap():IsCenteredOn(SystemPath.New(0, 0, 0, 999))"), "false");
    // The refused calls must not have added anything before they failed.
    EXPECT_EQ(EvalLua(L, "v:GetRouteSize()"), "0");
    EXPECT_EQ(RunLua(L, "v:SetHyperspaceTarget(near)"), "");
    EXPECT_EQ(EvalLua(L, "v:GetHyperspaceTargetSystemPath() == near"), "true");
    EXPECT_EQ(RunLua(L, "v:SetSelectedPath(SystemPath.New(0, 0, 0))"), "");
}

TEST_F(LuaSectorViewTest, AutoRouteWithoutADriveLeavesTheRoute) {
    ASSERT_EQ(RunLua(L, "v:AddToRoute(near)"), "");
    EXPECT_EQ(EvalLua(L, "v:AutoRoute()"), "NO_DRIVE");
    EXPECT_EQ(EvalLua(L, "v:AutoRoute(nil, near)"), "NO_DRIVE");
    EXPECT_EQ(EvalLua(L, "v:GetRouteSize()"), "1");
}

TEST_F(LuaSectorViewTest, ScriptMaps) {
    // The expected zoom is 4 + 80 / 7.5, about 14.667, compared with a tolerance instead of
    // exactly.
    EXPECT_EQ(EvalLua(L, "math.abs(SectorMap(function() end):GetZoomLevel() - (4 + 40 * 2 / 7.5)) < 1e-5"),
              "true");
    EXPECT_TRUE(Contains(RunLua(L, "SectorMap()"), "function expected"));
    ASSERT_EQ(RunLua(L, "m = SectorMap(function(path) clicked = path end)"), "");
    EXPECT_TRUE(Contains(RunLua(L, "m:SetLabelParams('reredado', 15, 2, Color(1, 2, 3))"),
                         "Invalid number of arguments for function SectorMap.SetLabelParams"));
    // In Lua 0/0 is NaN, which has to be caught by name here. The call before it fails earlier, on
    // its count, because the second colour is left out.
    EXPECT_TRUE(Contains(RunLua(L, "m:SetLabelParams('reredado', 15, 0/0, Color(1, 2, 3), Color(1, 2, 3))"),
                         "bad argument #3 to 'SetLabelParams' (gap must be finite)"));
    // NaN makes every ordered comparison false, so a plain test for "smaller than 1" would let the
    // last size through.
    for (const char* size : {"Vector2(0, 0)", "Vector2(-1, 5)", "Vector2(0/0, 5)"})
        EXPECT_TRUE(Contains(RunLua(L, std::string("m:SetSize(") + size + ")"), "is not at least 1 x 1"))
            << size;
    EXPECT_EQ(RunLua(L, "m:SetSize(Vector2(320, 200))"), "");
    EXPECT_EQ(EvalLua(L, "#m:SearchNearbyStarSystemsByName('zzzqqq')"), "0");
    // A script's map goes with its Lua object; the view's own map does not.
    ASSERT_EQ(RunLua(L, "m = nil v:GetMap() collectgarbage()"), "");
    EXPECT_NE(view->GetMap(), nullptr);
    EXPECT_EQ(EvalLua(L, "v:GetMap():GetZoomLevel() > 0"), "true");
}

} // namespace
