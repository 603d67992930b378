#include "ui/ScreenProjection.h"

#include "graphics/Graphics.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"
#include "ui/ProjectedBodies.h"

#include <lua.hpp>

namespace CvGui {

int PushScreenProjection(lua_State* L, const vector3d& p) {
    return PushScreenProjection(L, p, Cv::renderer ? Cv::renderer->GetWindowWidth() : 0,
                                Cv::renderer ? Cv::renderer->GetWindowHeight() : 0);
}

int PushScreenProjection(lua_State* L, const vector3d& p, double w, double h) {
    const ScreenProjection projection = ProjectPoint(p, w, h);
    lua_pushboolean(L, projection.onScreen);
    *LuaVector2::PushNewToLua(L) = projection.screenPosition;
    *LuaVector3::PushNewToLua(L) = projection.direction;
    lua_pushboolean(L, projection.onScreen ? false : p.z > 0);
    return 4;
}

} // namespace CvGui
