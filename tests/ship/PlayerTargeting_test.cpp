// The player's targeting keys: the body ahead within 3 degrees, the radar's
// range, planets before their stations, and the cycling of presses.

#include "PlayerTest.h"

#include <cmath>

#include "world/Frame.h"

namespace {

// A body with no class of its own, as stations and planets are to the
// targeting (navigation kind, no range limit).
class Marker : public Body {
public:
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

} // namespace

class PlayerTargeting : public PlayerTest {
protected:
    Marker* AddMarker(const vector3d& pos, FrameId frame = FrameId::Invalid) {
        auto* m = new Marker;
        m->SetFrame(frame.valid() ? frame : m_space->GetRootFrame());
        m->SetPosition(pos);
        m_space->AddBody(m);
        return m;
    }
    // A point at the angle (radians) off the nose (-z), to the right.
    static vector3d Ahead(double distance, double angle) {
        return vector3d(std::sin(angle), 0, -std::cos(angle)) * distance;
    }
    // One press of "BindTargetObject".
    void PressTarget() {
        Input({InputTest::KeyEvent(SDLK_y, true)});
        Input({InputTest::KeyEvent(SDLK_y, false)});
    }
};

TEST_F(PlayerTargeting, ConeOfThreeDegreesAndRadarRange) {
    Player* player = AddPlayer();
    const double deg = M_PI / 180;
    Marker* inside = AddMarker(Ahead(5e7, 2.9 * deg));
    AddMarker(Ahead(5e6, 3.1 * deg));
    PressTarget();
    EXPECT_EQ(player->GetNavTarget(), inside);

    // A ship 2000 km ahead: out of range without radar, in range with it.
    Ship* far = Add("courier", Ahead(2e6, 0));
    player->SetNavTarget(nullptr);
    PressTarget();
    EXPECT_EQ(player->GetCombatTarget(), nullptr);
    player->properties.Set("radar_cap", 1.0);
    player->UpdateLuaStats();
    PressTarget();
    EXPECT_EQ(player->GetCombatTarget(), far);
}

TEST_F(PlayerTargeting, PlanetBeforeItsStationThenTheStation) {
    Player* player = AddPlayer();
    Marker* planet = AddMarker(vector3d(0, 0, -100000));
    const FrameId planetFrame = Frame::CreateFrame(m_space->GetRootFrame(), "planet", 0, 50000);
    Frame* frame = Frame::GetFrame(planetFrame);
    frame->SetBody(planet);
    frame->SetPosition(planet->GetPosition());
    frame->UpdateRootRelativeVars();
    // The station is nearer (99 km against 100 km, within 5 %), but the
    // planet owns its frame and comes first.
    Marker* station = AddMarker(vector3d(0, 0, 1000), planetFrame);
    ASSERT_TRUE(PlayerShipController::TargetSortBefore(planet, 100000, station, 99000));
    ASSERT_FALSE(PlayerShipController::TargetSortBefore(station, 99000, planet, 100000));
    // Beyond 5 % the distance alone decides.
    ASSERT_FALSE(PlayerShipController::TargetSortBefore(planet, 100000, station, 80000));

    PressTarget();
    EXPECT_EQ(player->GetNavTarget(), planet);
    PressTarget();
    EXPECT_EQ(player->GetNavTarget(), station);
    PressTarget();
    EXPECT_EQ(player->GetNavTarget(), planet);
}

TEST_F(PlayerTargeting, PressesClearTargetsWhenNothingElseIsAhead) {
    Player* player = AddPlayer();
    Ship* enemy = Add("courier", Ahead(3000, 0));
    player->SetCombatTarget(enemy);
    Marker* beacon = AddMarker(Ahead(8000, 0.5)); // far off the cone
    player->SetNavTarget(beacon);
    // The only body ahead is the combat target already: the press clears it.
    PressTarget();
    EXPECT_EQ(player->GetCombatTarget(), nullptr);
    // Now it is chosen again.
    PressTarget();
    EXPECT_EQ(player->GetCombatTarget(), enemy);
    // With no hostile contact, "BindCycleHostiles" clears the combat target.
    Input({InputTest::KeyEvent(SDLK_t, true)});
    EXPECT_EQ(player->GetCombatTarget(), nullptr);
    EXPECT_EQ(player->GetNavTarget(), beacon);
}

TEST_F(PlayerTargeting, SecondaryFireCallsTheScriptsOnlyWithACombatTarget) {
    Player* player = AddPlayer();
    Ship* enemy = Add("courier", Ahead(3000, 0));
    ASSERT_EQ(luaL_dostring(L, "fired = {} "
                               "local Ship = package.core['Ship'] "
                               "function Ship:FireMissileAt(which, target) "
                               "fired[#fired + 1] = which .. ' ' .. tostring(target == self) end"),
              LUA_OK)
        << lua_tostring(L, -1);
    auto count = [this] {
        lua_getglobal(L, "fired");
        const int n = int(lua_rawlen(L, -1));
        lua_pop(L, 1);
        return n;
    };
    Input({InputTest::KeyEvent(SDLK_m, true), InputTest::KeyEvent(SDLK_m, false)});
    EXPECT_EQ(count(), 0);
    player->SetCombatTarget(enemy);
    Input({InputTest::KeyEvent(SDLK_m, true), InputTest::KeyEvent(SDLK_m, false)});
    ASSERT_EQ(count(), 1);
    ASSERT_EQ(luaL_dostring(L, "return fired[1]"), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "any false");
    lua_pop(L, 1);
}
