// The functions of the Lua class "CvGui" that give the HUD scripts the bodies
// on screen, grouped where their markers would overlap, the bodies near the
// player's ship, and whether the HUD and its labels are wanted. Without a
// running game, world view or player there is nothing to read: an empty
// table, and no labels.

#include "bindings/gameui/LuaHudProjection.h"
#include "app/CvGlobals.h"
#include "bindings/gameui/GameUiServices.h"
#include "game/Game.h"
#include "game/ui/ProjectedBodies.h"
#include "game/views/WorldView.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"
#include "ship/Player.h"
#include "world/Body.h"

#include <limits>
#include <string>

using namespace CvGui;

namespace {

void PushBody(lua_State* L, Body* body) {
    LuaObject<Body>::PushToLua(L, body);
}

void SetVector2(lua_State* L, const char* key, const vector2d& v) {
    *LuaVector2::PushNewToLua(L) = v;
    lua_setfield(L, -2, key);
}

void SetBoolean(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// Every body on screen, keyed by the body.
int l_get_projected_bodies(lua_State* L) {
    LuaProjection::PushProjectedBodies(L, ProjectGameBodies(std::numeric_limits<double>::infinity()));
    return 1;
}

// The groups of the bodies on screen (collapse distance in pixels, maximum
// distance of ships, cargo and clouds in metres), in creation order.
int l_get_projected_bodies_grouped(lua_State* L) {
    const double collapse = luaL_checknumber(L, 1);
    const double maxDistance = luaL_checknumber(L, 2);
    GroupTargets targets;
    if (Player* player = Cv::player) {
        targets.nav = player->GetNavTarget();
        targets.combat = player->GetCombatTarget();
        targets.follow = player->GetFollowTarget();
    }
    LuaProjection::PushBodyGroups(L, GroupProjectedBodies(ProjectGameBodies(maxDistance), collapse, targets));
    return 1;
}

// The bodies near the player's ship under the keys "1", "2", ... (strings).
int l_get_targets_nearby(lua_State* L) {
    const std::vector<NearbyTarget> targets = GetTargetsNearby(luaL_checknumber(L, 1));
    lua_createtable(L, 0, int(targets.size()));
    int index = 0;
    for (const NearbyTarget& t : targets) {
        lua_pushstring(L, std::to_string(++index).c_str());
        lua_createtable(L, 0, 5);
        lua_pushnumber(L, t.distance);
        lua_setfield(L, -2, "distance");
        lua_pushstring(L, t.body->GetLabel().c_str());
        lua_setfield(L, -2, "label");
        *LuaVector3::PushNewToLua(L) = t.local;
        lua_setfield(L, -2, "rel_position");
        SetVector2(L, "aep", t.aep);
        PushBody(L, t.body);
        lua_setfield(L, -2, "body");
        lua_rawset(L, -3);
    }
    return 1;
}

int l_should_draw_ui(lua_State* L) {
    lua_pushboolean(L, Cv::drawUI);
    return 1;
}

int l_should_show_labels(lua_State* L) {
    const WorldView* view = CurrentWorldView();
    lua_pushboolean(L, view && view->ShouldShowLabels());
    return 1;
}

} // namespace

namespace CvGui::LuaProjection {

void PushProjectedBodies(lua_State* L, const std::vector<ScreenProjection>& bodies) {
    lua_createtable(L, 0, int(bodies.size()));
    for (const ScreenProjection& p : bodies) {
        PushBody(L, p.body);
        lua_createtable(L, 0, 3);
        SetBoolean(L, "onscreen", true);
        SetVector2(L, "screenCoordinates", p.screenPosition);
        PushBody(L, p.body);
        lua_setfield(L, -2, "body");
        lua_rawset(L, -3);
    }
}

void PushBodyGroups(lua_State* L, const std::vector<BodyGroup>& groups) {
    lua_createtable(L, int(groups.size()), 0);
    int index = 0;
    for (const BodyGroup& g : groups) {
        lua_createtable(L, 0, 6);
        SetVector2(L, "screenCoordinates", g.screenPosition);
        PushBody(L, g.mainBody);
        lua_setfield(L, -2, "mainBody");
        lua_createtable(L, int(g.bodies.size()), 0);
        for (size_t i = 0; i < g.bodies.size(); i++) {
            PushBody(L, g.bodies[i]);
            lua_rawseti(L, -2, int(i + 1));
        }
        lua_setfield(L, -2, "bodies");
        SetBoolean(L, "multiple", g.bodies.size() > 1);
        SetBoolean(L, "hasNavTarget", g.hasNavTarget);
        SetBoolean(L, "hasFollowTarget", g.hasFollowTarget);
        lua_rawseti(L, -2, ++index);
    }
}

} // namespace CvGui::LuaProjection

namespace CvGui::GameUi {

const luaL_Reg hudFunctions[] = {
    {"GetProjectedBodies", l_get_projected_bodies},
    {"GetProjectedBodiesGrouped", l_get_projected_bodies_grouped},
    {"GetTargetsNearby", l_get_targets_nearby},
    {"ShouldDrawUI", l_should_draw_ui},
    {"ShouldShowLabels", l_should_show_labels},
    {nullptr, nullptr},
};

} // namespace CvGui::GameUi
