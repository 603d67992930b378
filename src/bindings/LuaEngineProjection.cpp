// The Engine module's conversions between the player's ship, the world and
// the screen (through the running game's world view), and the main menu's
// intro.

#include "bindings/LuaEngine.h"

#include "game/Game.h"
#include "game/views/CameraContext.h"
#include "game/views/Cutscene.h"
#include "game/views/GameViews.h"
#include "game/views/WorldView.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector3.h"
#include "scenegraph/Model.h"
#include "ship/Ship.h"
#include "ui/ScreenProjection.h"

namespace {

// The running game's world view; raises "Game is not started" without one.
WorldView* CheckWorldView(lua_State* L) {
    Game::Views* views = GameViews::Current();
    // The player is checked too, because several callers use it right after this call. luaL_error
    // does not return, so the line below is reached only with a valid view.
    if (!views || !views->worldView || !Cv::player)
        luaL_error(L, "Game is not started");
    return views->worldView.get();
}

int l_world_space_to_ship_space(lua_State* L) {
    const vector3d v = *LuaVector3::CheckFromLua(L, 1);
    CheckWorldView(L);
    // The transpose of a rotation is its inverse, so it turns a world vector into the ship's axes.
    // This uses the plain orientation, while the screen conversions below use the interpolated
    // one.
    LuaVector3::PushToLua(L, Cv::player->GetOrient().Transpose() * v);
    return 1;
}

int l_ship_space_to_screen_space(lua_State* L) {
    const vector3d v = *LuaVector3::CheckFromLua(L, 1);
    WorldView* view = CheckWorldView(L);
    // The ship's orientation turns the vector into world axes but adds no position, which suits a
    // conversion that takes relative space.
    LuaVector3::PushToLua(L, view->RelSpaceToScreenSpace(Cv::player->GetInterpOrient() * v));
    return 1;
}

int l_camera_space_to_screen_space(lua_State* L) {
    const vector3d v = *LuaVector3::CheckFromLua(L, 1);
    WorldView* view = CheckWorldView(L);
    LuaVector3::PushToLua(L, view->CameraSpaceToScreenSpace(v));
    return 1;
}

int l_project_rel_position(lua_State* L) {
    const vector3d v = *LuaVector3::CheckFromLua(L, 1);
    WorldView* view = CheckWorldView(L);
    // The vector is an offset from the player: with the player at (10, 0, 0), an offset of (0, 0,
    // 5) projects the point (10, 0, 5). The number returned by PushScreenProjection is passed on
    // as the count of Lua results.
    return CvGui::PushScreenProjection(L, view->WorldSpaceToScreenSpace(Cv::player->GetInterpPosition() + v));
}

int l_project_rel_direction(lua_State* L) {
    // Only the direction counts: (0, 3, 4) becomes (0, 0.6, 0.8). It is not turned by the ship's
    // orientation, so it must already be in world axes.
    const vector3d v = LuaVector3::CheckFromLua(L, 1)->Normalized();
    WorldView* view = CheckWorldView(L);
    return CvGui::PushScreenProjection(L, view->RelSpaceToScreenSpace(v));
}

int l_get_body_projected_screen_position(lua_State* L) {
    Body* body = LuaObject<Body>::CheckFromLua(L, 1);
    WorldView* view = CheckWorldView(L);
    return CvGui::PushScreenProjection(L, view->GetProjectedScreenPos(body));
}

int l_get_target_indicator_screen_position(lua_State* L) {
    Body* body = LuaObject<Body>::CheckFromLua(L, 1);
    WorldView* view = CheckWorldView(L);
    return CvGui::PushScreenProjection(L, view->GetTargetIndicatorScreenPosition(body));
}

int l_is_intro_zooming(lua_State* L) {
    // Without an intro the answer is false, not an error, so scripts may ask at any time.
    lua_pushboolean(L, Cv::intro && Cv::intro->IsZooming());
    return 1;
}

int l_get_intro_current_model_name(lua_State* L) {
    // A missing intro and an intro without a model both lead to nil.
    const SceneGraph::Model* model = Cv::intro ? Cv::intro->GetModel() : nullptr;
    if (!model)
        lua_pushnil(L);
    else
        lua_pushstring(L, model->GetName().c_str());
    return 1;
}

} // namespace

namespace LuaEngine {

// Register walks this list up to the null name, so new entries must go before the last line.
const luaL_Reg projectionFunctions[] = {
    {"WorldSpaceToShipSpace", l_world_space_to_ship_space},
    {"ShipSpaceToScreenSpace", l_ship_space_to_screen_space},
    {"CameraSpaceToScreenSpace", l_camera_space_to_screen_space},
    {"ProjectRelPosition", l_project_rel_position},
    {"ProjectRelDirection", l_project_rel_direction},
    {"GetBodyProjectedScreenPosition", l_get_body_projected_screen_position},
    {"GetTargetIndicatorScreenPosition", l_get_target_indicator_screen_position},
    {"IsIntroZooming", l_is_intro_zooming},
    {"GetIntroCurrentModelName", l_get_intro_current_model_name},
    {nullptr, nullptr},
};

} // namespace LuaEngine
