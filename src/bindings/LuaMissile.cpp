/*
 * Lets scripts arm and disarm a missile, ask whether it is armed and send it at a ship. Register
 * hands a table of methods and one of attributes to the Missile class. Each function in them
 * resolves argument 1 through MissileSelf before it touches the missile.
 */
#include "bindings/LuaMissile.h"

#include "lua/LuaObject.h"
#include "ship/Missile.h"
#include "ship/Ship.h"

namespace {

Missile* MissileSelf(lua_State* L) {
    return LuaObject<Missile>::CheckFromLua(L, 1);
}

int l_arm(lua_State* L) {
    MissileSelf(L)->Arm();
    return 0;
}

int l_disarm(lua_State* L) {
    MissileSelf(L)->Disarm();
    return 0;
}

// False, with the guidance kept, for anything but a live ship.
int l_missile_ai_kamikaze(lua_State* L) {
    Missile* m = MissileSelf(L);
    Ship* target = LuaObject<Ship>::GetFromLua(L, 2);
    // Unlike self, the target is tested here, so a bad one answers the script with false and
    // AIKamikaze is not reached.
    if (!target || target->IsDead()) {
        lua_pushboolean(L, false);
        return 1;
    }
    m->AIKamikaze(target);
    lua_pushboolean(L, true);
    return 1;
}

int a_is_armed(lua_State* L) {
    lua_pushboolean(L, MissileSelf(L)->IsArmed());
    return 1;
}

} // namespace

namespace LuaMissile {

void Register(lua_State*) {
    static const luaL_Reg methods[] = {
        {"Arm", l_arm},
        {"Disarm", l_disarm},
        {"AIKamikaze", l_missile_ai_kamikaze},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {{"isArmed", a_is_armed}, {nullptr, nullptr}};
    LuaObject<Missile>::CreateClassWithPromotion(methods, attrs);
}

} // namespace LuaMissile
