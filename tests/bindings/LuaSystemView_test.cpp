/*
 * Drives the system view and the transfer planner through their Lua interface, in a game of the
 * test's own. The fixture registers the script classes, starts the game and builds a view, which
 * scripts reach as v through Game.systemView. The tests evaluate Lua snippets and compare the
 * returned text or the error message. State carries over from one snippet to the next within a
 * test, so their order matters.
 */
#include "../game/GameTest.h"
#include "../support/LuaText.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaSystemView.h"
#include "core/Log.h"
#include "game/views/SystemView.h"
#include "ship/TransferPlanner.h"

namespace {

// A game with its system view reached through Game.systemView and a planner.
class LuaSystemViewTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Points the global at the fixture's own planner, so each test starts with a fresh one.
        Cv::planner = &planner;
        LuaObject<SystemPath>::RegisterClass();
        LuaObject<StarSystem>::RegisterClass();
        LuaObject<SystemBody>::RegisterClass();
        LuaGame::Register(L);
        LuaSystemView::Register(L);
        NewGame();
        view = std::make_unique<SystemView>(Cv::game);
        view->SetSelectionMode(SystemView::CURRENT_SYSTEM);
        view->Update();
        ASSERT_EQ(RunLua(L, "Game = require 'Game' v = Game.systemView"), "");
    }
    // The view was built on Cv::game, so it goes before the base class tears down. The global
    // planner pointer is cleared because the planner dies with the fixture.
    void TearDown() override {
        view.reset();
        Cv::planner = nullptr;
        GameTest::TearDown();
    }

    TransferPlanner planner;
    std::unique_ptr<SystemView> view;
};

TEST_F(LuaSystemViewTest, PlannerKeys) {
    // Declared before the connection, so that the listener is disconnected before the lines it
    // writes to are destroyed.
    std::vector<std::pair<Log::Severity, std::string>> lines;
    ScopedConnection listening(
        Log::GetLog().listeners.connect([&lines](Time::DateTime, Log::Severity level, std::string_view text) {
            lines.emplace_back(level, text);
        }));
    // Matches the exact severity and any part of the text.
    const auto logged = [&lines](Log::Severity level, const std::string& text) {
        for (const auto& [lineLevel, line] : lines)
            if (lineLevel == level && line.find(text) != std::string::npos)
                return true;
        return false;
    };
    // The cases run in order on one planner: the factor starts at 10, one step up gives 50 and one
    // step down gives 10 again. Keys are case-sensitive: adding to 'Prograde' leaves 'prograde' at
    // 0, and reading 'Prograde' gives nil.
    struct Case {
        const char* code;
        const char* result;
    } cases[] = {
        {"v:TransferPlannerGet('factor')", "10"},
        {"(function() v:TransferPlannerAdd('factor', 1) return v:TransferPlannerGet('factor') end)()", "50"},
        {"(function() v:TransferPlannerAdd('factor', -1) return v:TransferPlannerGet('factor') end)()", "10"},
        {"(function() v:TransferPlannerAdd('Prograde', 5) return v:TransferPlannerGet('prograde') end)()",
         "0"},
        {"v:TransferPlannerGet('Prograde')", "nil"},
        {"v:GetOrbitPlannerStartTime()", "nil"},
        {"v:AtlasViewPlanetGap(1) == v:AtlasViewPlanetGap(0.5)", "true"},
        {"math.abs(v:AtlasViewPlanetGap(10) - 6) < 1e-6", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvalLua(L, c.code), c.result) << c.code;
    EXPECT_TRUE(logged(Log::Severity::Info, "Unknown transfer planner key Prograde"));
    EXPECT_FALSE(logged(Log::Severity::Warning, "Unknown transfer planner key"));
}

// Bad arguments must raise a Lua error naming the problem. Among the numbers refused, 1e39 is
// finite as a Lua number but beyond a float's range of about 3.4e38.
TEST_F(LuaSystemViewTest, ModesColoursAndSelection) {
    EXPECT_EQ(EvalLua(L, "v:GetDisplayMode()"), "Orrery");
    EXPECT_EQ(RunLua(L, "v:SetDisplayMode('Atlas')"), "");
    EXPECT_EQ(EvalLua(L, "v:GetDisplayMode()"), "Atlas");
    EXPECT_EQ(EvalLua(L, "v:GetSystemSelectionMode()"), "CURRENT_SYSTEM");
    EXPECT_EQ(EvalLua(L, "v:GetSystem().name"), "Sol");
    EXPECT_EQ(RunLua(L, "v:SetColor('GRID', Color(1, 2, 3))"), "");
    EXPECT_TRUE(Contains(RunLua(L, "v:SetColor('NO_SUCH', Color(1, 2, 3))"), "SystemViewColorIndex"));
    EXPECT_TRUE(Contains(RunLua(L, "v:AccelerateTime()"), "number expected"));
    // An explicit nil is accepted, whereas leaving the argument out is an error.
    EXPECT_EQ(RunLua(L, "v:AccelerateTime(10) v:AccelerateTime(nil)"), "");
    // The map's time moves by the rate every frame; its orbits by the time.
    for (const char* code :
         {"v:AccelerateTime(0/0)", "v:AccelerateTime(1e39)", "v:TransferPlannerAdd('prograde', 1/0)",
          "v:GetProjectedGrouped(Vector2(0/0, 1))"})
        EXPECT_TRUE(Contains(RunLua(L, code), "must be finite")) << code;
    // With type 1, base 0 demands a SystemBody, so the player's ship is refused; base 2 below
    // accepts it.
    EXPECT_TRUE(Contains(RunLua(L, "v:SetSelectedObject(1, 0, Game.player)"), "SystemBody"));
    EXPECT_TRUE(Contains(RunLua(L, "v:SetSelectedObject(9, 1, Game.player)"), "not a projectable type"));
    EXPECT_TRUE(Contains(RunLua(L, "v:SetSelectedObject(1, 7, Game.player)"), "not a projectable base"));
    EXPECT_EQ(RunLua(L, "v:SetSelectedObject(1, 2, Game.player)"), "");
    EXPECT_EQ(EvalLua(L, "v:GetSelectedObject().base"), "2");
    // Hiding the ships also drops the selected ship: the type falls back to 0 and the base to nil.
    EXPECT_EQ(RunLua(L, "v:SetVisibility('SHIPS_OFF')"), "");
    EXPECT_EQ(EvalLua(L, "v:GetSelectedObject().type"), "0");
    EXPECT_EQ(EvalLua(L, "v:GetSelectedObject().base"), "nil");
    EXPECT_EQ(EvalLua(L, "#v:GetProjectedGrouped(Vector2(10, 10))"), "0");
}

} // namespace
