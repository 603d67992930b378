/*
 * Checks how points are projected for scripts: which Engine functions refuse to work without a
 * game, and what PushScreenProjection leaves on the Lua stack for points on screen, off screen and
 * behind the camera.
 */
#include "EngineTest.h"

#include "game/views/Cutscene.h"
#include "ui/ScreenProjection.h"

namespace {

// Without a game the projections refuse; the intro queries answer "none".
TEST_F(EngineTest, ProjectionsNeedAGame) {
    for (const char* call :
         {"Engine.ProjectRelDirection(Vector3(0, 0, 0))", "Engine.WorldSpaceToShipSpace(Vector3(1, 0, 0))",
          "Engine.CameraSpaceToScreenSpace(Vector3(0, 0, -1))", "Engine.ProjectRelPosition(Vector3(1, 2, 3))",
          "Engine.ShipSpaceToScreenSpace(Vector3(1, 0, 0))"}) {
        const std::string error = Run(call);
        EXPECT_NE(error.find("Game is not started"), std::string::npos) << call << ": " << error;
    }
    EXPECT_EQ(
        Run("assert(Engine.IsIntroZooming() == false) assert(Engine.GetIntroCurrentModelName() == nil)"), "");
}

// On screen, behind the camera, and the zero vector (no projection), in a
// 1280 x 720 window.
TEST_F(EngineTest, ScreenProjectionPushesFourValues) {
    struct Case {
        vector3d p;
        const char* expect;
    };
    // The point at x = 1280 still counts as on screen, so the edges belong to it. The one at x =
    // 2000 does not, but its position is still given. The zero vector is neither on screen nor
    // behind.
    const Case cases[] = {
        {{640, 360, -1}, "true 640 360 false"},    {{1280, 0, -1}, "true 1280 0 false"},
        {{100, 360, 1}, "false 100 360 true"},     {{0, 0, 0}, "false 0 0 false"},
        {{2000, 360, -1}, "false 2000 360 false"},
    };
    for (const Case& c : cases) {
        lua_settop(L, 0);
        ASSERT_EQ(CvGui::PushScreenProjection(L, c.p, 1280, 720), 4);
        // The values are popped in the reverse of their order on the stack: on, pos, dir, behind.
        // The direction is taken off but not compared.
        lua_setglobal(L, "behind");
        lua_setglobal(L, "dir");
        lua_setglobal(L, "pos");
        lua_setglobal(L, "on");
        ASSERT_EQ(Run("result = string.format('%s %g %g %s', tostring(on), pos.x, pos.y, tostring(behind))"),
                  "");
        lua_getglobal(L, "result");
        EXPECT_EQ(std::string(lua_tostring(L, -1)), c.expect);
        lua_pop(L, 1);
    }
}

} // namespace
