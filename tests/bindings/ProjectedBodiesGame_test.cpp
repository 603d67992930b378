// The HUD's projections, groups and nearby targets as the scripts get them,
// in a running game seen through its real world view.

#include "../game/GameViewsTest.h"

#include "bindings/gameui/GameUiServices.h"
#include "game/views/ShipViewController.h"
#include "game/views/WorldView.h"
#include "ui/CvGuiLua.h"

#include <cmath>

namespace {

class ProjectedBodiesGameTest : public GameViewsTest {
protected:
    void SetUp() override {
        GameViewsTest::SetUp();
        NewGame();
        view = Cv::game->GetViews()->worldView.get();
        Cv::SetView(view);
        view->GetShipViewController()->SetCamType(0);
        static const CvGui::GameUiServices parts;
        CvGui::Lua::RegisterBindings(L, parts);
        ASSERT_EQ(Lua("ui = require 'CvGui'"), "");
        // The scripts' names of bodies, and the groups holding named bodies
        // as "main[members]" with m, N and F for several, navigation and
        // follow target.
        ASSERT_EQ(Lua("names = {} "
                      "function describe(groups) local out = {} "
                      "  for _, g in ipairs(groups) do "
                      "    if names[g.mainBody] then "
                      "      local s = names[g.mainBody] .. '[' "
                      "      for _, b in ipairs(g.bodies) do s = s .. (names[b] or '?') end "
                      "      out[#out + 1] = s .. ']' .. (g.multiple and 'm' or '') .. "
                      "        (g.hasNavTarget and 'N' or '') .. (g.hasFollowTarget and 'F' or '') "
                      "    end "
                      "  end "
                      "  return table.concat(out, ' ') "
                      "end"),
                  "");
    }

    // Runs a chunk; answers the error text or, when it returns a value, that
    // value as text.
    std::string Lua(const std::string& code) {
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_dostring(L, code.c_str()) != LUA_OK)
            out = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_gettop(L) > top)
            out = luaL_tolstring(L, top + 1, nullptr);
        lua_settop(L, top);
        return out;
    }

    // A ship at a place given in the player ship's own axes (-z ahead), named
    // to the scripts by its label.
    Ship* AddShip(const std::string& label, const vector3d& local) {
        auto* ship = new TestShip("courier");
        ship->SetFrame(Cv::player->GetFrame());
        ship->SetLabel(label);
        Cv::game->GetSpace()->AddBody(ship);
        Place(ship, local);
        return ship;
    }
    void Place(Ship* ship, const vector3d& local) {
        ship->SetPosition(Cv::player->GetPosition() + Cv::player->GetOrient() * local);
        ship->SetLabel(ship->GetLabel());
        LuaObject<Body>::PushToLua(L, ship);
        lua_getglobal(L, "names");
        lua_pushvalue(L, -2);
        lua_pushstring(L, ship->GetLabel().c_str());
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    void Rename(Ship* ship, const std::string& label) {
        ship->SetLabel(label);
        Place(ship, Cv::player->GetOrient().Transpose() * (ship->GetPosition() - Cv::player->GetPosition()));
    }
    void SetGlobal(const char* name, Body* body) {
        LuaObject<Body>::PushToLua(L, body);
        lua_setglobal(L, name);
    }

    // Three ships 1 km ahead in a row across the screen, `spacing` pixels
    // apart, labelled along the row.
    std::vector<Ship*> Row(double spacing, const std::vector<std::string>& labels) {
        std::vector<Ship*> ships;
        for (size_t i = 0; i < labels.size(); i++)
            ships.push_back(AddShip(labels[i], vector3d(double(i), 0, -1000)));
        DrawFrame();
        const double pixelsPerMetre =
            view->GetProjectedScreenPos(ships[1]).x - view->GetProjectedScreenPos(ships[0]).x;
        EXPECT_GT(pixelsPerMetre, 0.1);
        for (size_t i = 0; i < ships.size(); i++)
            Place(ships[i], vector3d(double(i) * spacing / pixelsPerMetre, 0, -1000));
        DrawFrame();
        return ships;
    }

    WorldView* view = nullptr;
};

TEST_F(ProjectedBodiesGameTest, MarkersAheadGroupAndTargetsKeepTheirPlaces) {
    std::vector<Ship*> ships = Row(5, {"a", "b", "c"});
    const double x0 = view->GetProjectedScreenPos(ships[0]).x;
    EXPECT_NEAR(view->GetProjectedScreenPos(ships[2]).x - x0, 10, 0.01);

    EXPECT_EQ(Lua("return describe(ui.GetProjectedBodiesGrouped(8, 1e9))"), "a[ab]m c[c]");
    // The group sits at its main body's place on screen.
    SetGlobal("first", ships[0]);
    const std::string x = Lua("for _, g in ipairs(ui.GetProjectedBodiesGrouped(8, 1e9)) do "
                              "  if g.mainBody == first then return g.screenCoordinates.x end end");
    ASSERT_NE(x, "");
    EXPECT_NEAR(std::stod(x), x0, 1e-6);
    // Ships farther than the maximum distance are left out.
    EXPECT_EQ(Lua("return describe(ui.GetProjectedBodiesGrouped(8, 900))"), "");

    Player()->SetNavTarget(ships[1]);
    EXPECT_EQ(Lua("return describe(ui.GetProjectedBodiesGrouped(8, 1e9))"), "b[abc]mN");
    Player()->SetNavTarget(nullptr);
    Player()->SetCombatTarget(ships[1]);
    EXPECT_EQ(Lua("return describe(ui.GetProjectedBodiesGrouped(8, 1e9))"), "a[a] b[bc]m");
    Player()->SetCombatTarget(nullptr);

    // Labels against the row: the second ship leads, the group follows it
    // and takes in the third.
    Rename(ships[0], "c");
    Rename(ships[2], "a");
    EXPECT_EQ(Lua("return describe(ui.GetProjectedBodiesGrouped(8, 1e9))"), "a[abc]m");
}

TEST_F(ProjectedBodiesGameTest, OnlyBodiesOnScreenAreProjected) {
    Ship* ahead = AddShip("ahead", vector3d(0, 0, -1000));
    Ship* behind = AddShip("behind", vector3d(0, 0, 1000));
    DrawFrame();
    EXPECT_EQ(view->GetProjectedScreenPos(behind).z, 1);
    SetGlobal("ahead", ahead);
    SetGlobal("behind", behind);
    SetGlobal("player", Cv::player);
    const std::string check = "local t = ui.GetProjectedBodies() "
                              "return tostring(t[ahead] and t[ahead].onscreen and t[ahead].body == ahead) "
                              "  .. ' ' .. tostring(t[behind]) .. ' ' .. tostring(t[player])";
    EXPECT_EQ(Lua(check), "true nil nil");
    // From outside the player's own ship is on screen, but never listed.
    view->GetShipViewController()->SetCamType(1);
    DrawFrame();
    EXPECT_EQ(view->GetProjectedScreenPos(Cv::player).z, -1);
    EXPECT_EQ(Lua(check), "true nil nil");
}

TEST_F(ProjectedBodiesGameTest, NearbyTargetsInTheShipsOwnAxes) {
    Ship* ahead = AddShip("ahead", vector3d(0, 0, -50));
    Ship* behind = AddShip("behind", vector3d(0, 0, 50));
    Ship* right = AddShip("right", vector3d(50, 0, 0));
    Cv::game->GetSpace()->GetNearFinder().Prepare();
    SetGlobal("ahead", ahead);
    SetGlobal("behind", behind);
    SetGlobal("right", right);
    ASSERT_EQ(Lua("near = ui.GetTargetsNearby(100.9) "
                  "function r(v) return math.floor(v * 1000 + 0.5) / 1000 end "
                  "function find(body) for k, t in pairs(near) do "
                  "  if t.body == body then return k, t end end end"),
              "");
    EXPECT_EQ(Lua("return #near .. ' ' .. tostring(ipairs(near)(near, 0))"), "0 nil");
    EXPECT_EQ(Lua("local k, t = find(ahead) return type(k) .. ' ' .. t.label .. ' ' .. t.distance"),
              "string ahead 50");
    EXPECT_EQ(Lua("local _, t = find(ahead) return table.concat({r(t.aep.x), r(t.aep.y), "
                  "r(t.rel_position.x), r(t.rel_position.y), r(t.rel_position.z)}, ' ')"),
              "0 0 0 0 -50");
    EXPECT_EQ(Lua("local _, t = find(behind) return r(t.aep:length())"), "0.5");
    // A quarter turn to the right: a quarter of the way out, on +x.
    EXPECT_EQ(Lua("local _, t = find(right) return r(t.aep.x) .. ' ' .. r(t.aep.y)"), "0.25 0");
    for (const char* range : {"0/0", "1e300", "math.huge", "-math.huge", "-5"})
        EXPECT_EQ(Lua(std::string("return type(ui.GetTargetsNearby(") + range + "))"), "table") << range;
    EXPECT_EQ(Lua("local n = 0 for _ in pairs(ui.GetTargetsNearby(1e300)) do n = n + 1 end "
                  "local m = 0 for _ in pairs(ui.GetTargetsNearby(2147483647)) do m = m + 1 end "
                  "return n == m and n >= 3"),
              "true");
}

TEST_F(ProjectedBodiesGameTest, LabelsFollowTheHudMode) {
    EXPECT_EQ(Lua("return tostring(ui.ShouldShowLabels())"), "true");
    view->OnToggleHudMode();
    EXPECT_EQ(Lua("return tostring(ui.ShouldShowLabels()) .. ' ' .. tostring(ui.ShouldDrawUI())"),
              "false true");
    view->OnToggleHudMode();
    EXPECT_EQ(Lua("return tostring(ui.ShouldDrawUI())"), "false");
    view->OnToggleHudMode();
    Cv::drawUI = true;
}

} // namespace
