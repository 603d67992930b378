/*
 * Builds the global table of enum names that scripts read, and turns a name a script passes in
 * into its number. Scripts only see read-only views, so Register has to write to the table behind
 * the view. GetConstantFromArg checks the argument's type and hands the text to GetConstant, which
 * raises a Lua error for an unknown name.
 */
#include "lua/LuaConstants.h"

#include "core/EnumStrings.h"
#include "core/EnumTables.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaViews.h"

namespace LuaConstants {

void Register(lua_State* L) {
    for (const EnumTable* table = EnumTables::all; table->name; ++table) {
        lua_getglobal(L, "Constants");
        // Once the global is a view, its source table is fetched for adding to; otherwise a new
        // table is made and its view stored in the globals. Either way the source alone is left on
        // the stack.
        if (LuaRightsRecords::PushReadOnlySource(L, -1)) {
            lua_remove(L, -2);
        } else {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
            lua_pushliteral(L, "Constants");
            LuaViews::PushReadOnly(L, -3);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        lua_newtable(L);
        int position = 0;
        for (const EnumItem* item = table->items; item->name; ++item) {
            lua_pushstring(L, item->name);
            lua_rawseti(L, -2, ++position);
        }
        lua_pushstring(L, table->name);
        LuaViews::PushReadOnly(L, -2);
        lua_rawset(L, -4);
        lua_pop(L, 2);
    }
}

int GetConstant(lua_State* L, const char* ns, const char* name) {
    const int value = EnumStrings::GetValue(ns, name);
    // A negative value stands for a name not found, so callers get zero or more.
    if (value < 0)
        luaL_error(L, "couldn't find constant with name '%s' in namespace '%s\n", name, ns);
    return value;
}

int GetConstantFromArg(lua_State* L, const char* ns, int index) {
    // A number is refused here, where lua_tostring would have converted it in place.
    if (lua_type(L, index) != LUA_TSTRING) {
        if (index > 0)
            luaL_argerror(L, index,
                          lua_pushfstring(L,
                                          "argument #%d is invalid (expected a constant in namespace '%s')",
                                          index, ns));
        luaL_error(L, "value (stack #%d) is invalid (expected a constant in namespace '%s')", index, ns);
    }
    return GetConstant(L, ns, lua_tostring(L, index));
}

} // namespace LuaConstants
