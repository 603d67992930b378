// The scripts' class "Player": registration, the targets and the hyperspace
// target.

#include "bindings/LuaPlayer.h"

#include <vector>

#include "bindings/LuaGalaxyClasses.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/views/SectorView.h"
#include "lua/LuaObject.h"
#include "ship/Player.h"

template <>
const char* LuaObject<Player>::s_type = "Player";
template <>
const char* LuaObject<Player>::s_inherit = "Ship";

template <>
void LuaObject<Player>::RegisterClass() {
    // Built by the lambda on the first call only and kept static, so the pointer from data() stays
    // valid after this function returns. The 8 target methods and 28 flight methods are joined in
    // that order.
    static const std::vector<luaL_Reg> methods = [] {
        std::vector<luaL_Reg> all;
        for (const luaL_Reg* part : {LuaPlayer::TargetMethods(), LuaPlayer::FlightMethods()})
            for (const luaL_Reg* m = part; m->name; ++m)
                all.push_back(*m);
        // The loop stops before each part's own end marker, so the joined list needs one again.
        all.push_back({nullptr, nullptr});
        return all;
    }();
    static const luaL_Reg attrs[] = {{nullptr, nullptr}};
    CreateClassWithPromotion(methods.data(), attrs);
}

namespace {

// The body at the index, or null for anything that is not a live body.
Body* OptionalBody(lua_State* L, int index) {
    return LuaObject<Body>::GetFromLua(L, index);
}

// luaL_error does not return, so callers get a game that is not null.
Game* CheckPlayerGame(lua_State* L) {
    if (!Cv::game)
        luaL_error(L, "Game is not started");
    return Cv::game;
}

int l_player_is_player(lua_State* L) {
    LuaPlayer::CheckPlayer(L);
    lua_pushboolean(L, 1);
    return 1;
}

int l_get_nav_target(lua_State* L) {
    LuaObject<Body>::PushToLua(L, LuaPlayer::CheckPlayer(L)->GetNavTarget());
    return 1;
}

// Anything that is not a live body, nil included, reaches the setter as null instead of raising an
// error. The combat and follow targets work the same way.
int l_set_nav_target(lua_State* L) {
    LuaPlayer::CheckPlayer(L)->SetNavTarget(OptionalBody(L, 2));
    return 0;
}

int l_get_combat_target(lua_State* L) {
    LuaObject<Body>::PushToLua(L, LuaPlayer::CheckPlayer(L)->GetCombatTarget());
    return 1;
}

int l_set_combat_target(lua_State* L) {
    LuaPlayer::CheckPlayer(L)->SetCombatTarget(OptionalBody(L, 2), false);
    return 0;
}

int l_set_follow_target(lua_State* L) {
    LuaPlayer::CheckPlayer(L)->SetFollowTarget(OptionalBody(L, 2));
    return 0;
}

// During a jump the answer is the game's destination and no sector view is needed; otherwise it is
// the target selected in the view, and a missing view is an error.
int l_get_hyperspace_target(lua_State* L) {
    LuaPlayer::CheckPlayer(L);
    Game* game = CheckPlayerGame(L);
    if (game->IsHyperspace()) {
        LuaGalaxyClasses::PushPath(L, game->GetHyperspaceDest());
        return 1;
    }
    SectorView* view = SectorView::GetGameView();
    if (!view)
        return luaL_error(L, "Player:GetHyperspaceTarget() needs the game's sector view");
    LuaGalaxyClasses::PushPath(L, view->GetHyperspaceTarget());
    return 1;
}

// Accepts a path to a whole system, or to a body only if that body is a star. The checks all come
// before the view is changed, so a refused call leaves the old target in place.
int l_player_set_hyperspace_target(lua_State* L) {
    LuaPlayer::CheckPlayer(L);
    Game* game = CheckPlayerGame(L);
    if (game->IsHyperspace())
        return luaL_error(L, "Player:SetHyperspaceTarget() cannot be used while in hyperspace");
    const SystemPath* path = LuaObject<SystemPath>::CheckFromLua(L, 2);
    const char* notAStar =
        "Player:SetHyperspaceTarget() -- second parameter is not a system path or the path of a star";
    if (path->systemIndex == SystemPath::Unset)
        return luaL_error(L, "%s", notAStar);
    if (path->bodyIndex != SystemPath::Unset) {
        // A body the system lacks is no star either.
        bool star = false;
        {
            // The inner block releases this reference before the error below can be raised. A Lua
            // error may leave by longjmp, which would skip the destructor and leak the system.
            RefCountedPtr<StarSystem> system =
                game->GetGalaxy()->GetStarSystemCache().GetOrGenerate(path->SystemOnly());
            // The index comes from the script, so it is bounded first: in a system of 3 bodies,
            // index 3 fails the test and star stays false.
            if (system && path->bodyIndex < system->GetBodies().size())
                star = system->GetBodies()[path->bodyIndex]->GetSuperType() == SUPERTYPE_STAR;
        }
        if (!star)
            return luaL_error(L, "%s", notAStar);
    }
    SectorView* view = SectorView::GetGameView();
    if (!view)
        return luaL_error(L, "Player:SetHyperspaceTarget() needs the game's sector view");
    // The path goes on unchanged, with its body index if it has one.
    view->SetHyperspaceTarget(*path);
    return 0;
}

} // namespace

namespace LuaPlayer {

Player* CheckPlayer(lua_State* L) {
    return LuaObject<Player>::CheckFromLua(L, 1);
}

void Register(lua_State*) {
    LuaObject<Player>::RegisterClass();
}

// RegisterClass copies entries until it meets the null name, so that entry has to stay last.
const luaL_Reg* TargetMethods() {
    static const luaL_Reg methods[] = {
        {"IsPlayer", l_player_is_player},
        {"GetNavTarget", l_get_nav_target},
        {"SetNavTarget", l_set_nav_target},
        {"GetCombatTarget", l_get_combat_target},
        {"SetCombatTarget", l_set_combat_target},
        {"SetFollowTarget", l_set_follow_target},
        {"GetHyperspaceTarget", l_get_hyperspace_target},
        {"SetHyperspaceTarget", l_player_set_hyperspace_target},
        {nullptr, nullptr},
    };
    return methods;
}

} // namespace LuaPlayer
