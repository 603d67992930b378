#include "ui/ScreenProjection.h"

#include "graphics/Graphics.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"

#include <lua.hpp>

namespace CvGui {

int PushScreenProjection(lua_State* L, const vector3d& p) {
    return PushScreenProjection(L, p, Cv::renderer ? Cv::renderer->GetWindowWidth() : 0,
                                Cv::renderer ? Cv::renderer->GetWindowHeight() : 0);
}

int PushScreenProjection(lua_State* L, const vector3d& p, double w, double h) {
    const vector3d d(p.x - w * 0.5, p.y - h * 0.5, p.z);
    const double length = d.Length();
    vector3d direction = length > 0 ? d / length : vector3d(0.0);
    // A NaN component counts as different from zero.
    const bool nonZero = !(p.x == 0 && p.y == 0 && p.z == 0);
    const bool onScreen = nonZero && p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h && !(p.z > 0);
    if (!onScreen && p.z > 0)
        direction = -direction;
    lua_pushboolean(L, onScreen);
    *LuaVector2::PushNewToLua(L) = vector2d(p.x, p.y);
    *LuaVector3::PushNewToLua(L) = direction;
    lua_pushboolean(L, onScreen ? false : p.z > 0);
    return 4;
}

} // namespace CvGui
