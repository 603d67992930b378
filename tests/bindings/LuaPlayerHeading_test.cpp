// The scripts' heading, pitch and roll of the player's ship, as the running
// game's world view works them out for the HUD.

#include "../game/GameViewsTest.h"
#include "LuaPlayerTest.h"

#include <cmath>
#include <cstdio>

namespace {

class LuaPlayerHeadingTest : public GameViewsTest {
protected:
    void SetUp() override {
        GameViewsTest::SetUp();
        RegisterPlayerClasses(L);
    }
};

// East of the Sun's centre along x, in the Sun's frame: up is +x, north +y,
// east -z. The ship's axes are given as its right, its top and its back (it
// flies along -back). Worked out by hand from those directions: flying east
// is a heading of a quarter turn, west three quarters; upright is no roll,
// upside down half a turn.
TEST_F(LuaPlayerHeadingTest, HeadingPitchAndRollInTheirOrder) {
    NewGame();
    ASSERT_NE(Cv::game->GetViews(), nullptr);
    LuaObject<Body>::PushToLua(L, Cv::player);
    lua_setglobal(L, "player");
    Cv::player->SetPosition(vector3d(1e9, 0, 0));
    const struct {
        vector3d right, top, back;
        const char* expected;
    } cases[] = {
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, "1.5708 0.0000 0.0000"}, // east, upright
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, "1.5708 0.0000 3.1416"}, // east, upside down
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, "4.7124 0.0000 0.0000"}, // west, upright
    };
    for (const auto& c : cases) {
        matrix3x3d orient;
        for (int row = 0; row < 3; ++row) {
            orient[3 * row] = c.right[row];
            orient[3 * row + 1] = c.top[row];
            orient[3 * row + 2] = c.back[row];
        }
        Cv::player->SetOrient(orient);
        // Rounded, a zero of either sign is "0.0000".
        ASSERT_EQ(
            luaL_dostring(
                L, "local h, p, r = player:GetHeadingPitchRoll('system-wide') "
                   "return (string.format('%.4f %.4f %.4f', h, p, math.abs(r)):gsub('%-(0%.0000)', '%1'))"),
            LUA_OK)
            << lua_tostring(L, -1);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), c.expected) << c.expected;
        lua_pop(L, 1);
    }
}

} // namespace
