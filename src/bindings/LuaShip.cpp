/*
 * Assembles the Lua class for ships from separate method tables, and supplies the checks those
 * methods share: CheckShip for self and RefuseInHyperspace for ships in a jump.
 */
#include "bindings/LuaShip.h"

#include <vector>

#include "lua/LuaObject.h"
#include "ship/Ship.h"

template <>
void LuaObject<Ship>::RegisterClass() {
    // The method families as one table, made once.
    static const std::vector<luaL_Reg> methods = [] {
        // The inner loop stops at a null name, so the end marker of each family is dropped and a
        // single one is added last. The vector is static, which keeps methods.data() valid after
        // registration.
        std::vector<luaL_Reg> all;
        for (const luaL_Reg* part : {LuaShip::FlightMethods(), LuaShip::AIMethods(),
                                     LuaShip::EquipmentMethods(), LuaShip::HyperspaceMethods()})
            for (const luaL_Reg* m = part; m->name; ++m)
                all.push_back(*m);
        all.push_back({nullptr, nullptr});
        return all;
    }();
    static const luaL_Reg attrs[] = {{nullptr, nullptr}};
    CreateClassWithPromotion(methods.data(), attrs);
}

namespace LuaShip {

Ship* CheckShip(lua_State* L, int index) {
    return LuaObject<Ship>::CheckFromLua(L, index);
}

void RefuseInHyperspace(lua_State* L, const Ship* ship, const char* method) {
    if (ship->GetFlightState() == ShipFlightState::HYPERSPACE)
        luaL_error(L, "Ship:%s() cannot be called on a ship in hyperspace", method);
}

void Register(lua_State*) {
    LuaObject<Ship>::RegisterClass();
}

} // namespace LuaShip
