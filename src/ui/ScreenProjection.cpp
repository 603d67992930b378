/*
 * Places a projected point in a window and hands the outcome to Lua. The shorter
 * PushScreenProjection only fills in the renderer's window size, or 0 by 0 without a renderer, and
 * leaves the work to the other.
 */
#include "ui/ScreenProjection.h"

#include "graphics/Graphics.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"

#include <lua.hpp>

namespace CvGui {

ProjectedPoint ProjectPoint(const vector3d& p, double w, double h) {
    ProjectedPoint out;
    const vector3d d(p.x - w * 0.5, p.y - h * 0.5, p.z);
    const double length = d.Length();
    out.direction = length > 0 ? d / length : vector3d(0.0);
    // A NaN component counts as different from zero.
    const bool nonZero = !(p.x == 0 && p.y == 0 && p.z == 0);
    // The window's edges count as inside, and a NaN x or y fails the comparisons.
    out.onScreen = nonZero && p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h && !(p.z > 0);
    if (!out.onScreen && p.z > 0)
        out.direction = -out.direction;
    out.screenPosition = vector2d(p.x, p.y);
    return out;
}

int PushScreenProjection(lua_State* L, const vector3d& p) {
    return PushScreenProjection(L, p, Cv::renderer ? Cv::renderer->GetWindowWidth() : 0,
                                Cv::renderer ? Cv::renderer->GetWindowHeight() : 0);
}

int PushScreenProjection(lua_State* L, const vector3d& p, double w, double h) {
    const ProjectedPoint projection = ProjectPoint(p, w, h);
    // Lua receives the values in the order they are pushed, and the 4 returned below must match
    // their number.
    lua_pushboolean(L, projection.onScreen);
    *LuaVector2::PushNewToLua(L) = projection.screenPosition;
    *LuaVector3::PushNewToLua(L) = projection.direction;
    lua_pushboolean(L, projection.onScreen ? false : p.z > 0);
    return 4;
}

} // namespace CvGui
