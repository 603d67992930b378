/*
 * Looks the scripts' log function up in the Lua registry on each call and passes it the line; when
 * a table on the way or the function itself is missing, the line is dropped silently.
 */
#include "game/GameLog.h"

#include "lua/LuaManager.h"
#include "lua/LuaRun.h"

void GameLog::Add(const std::string& message) {
    if (!Lua::manager)
        return;
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "CoreImports");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "Game");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "AddCommsLogLine");
            if (lua_isfunction(L, -1)) {
                lua_pushlstring(L, message.data(), message.size());
                lua_pushliteral(L, "");
                lua_pushinteger(L, 0);
                cv_lua_checked_call(L, 3, 0);
            }
        }
    }
    // The lookups leave one to three values depending on how far they got; resetting to the saved
    // top balances the stack on each of these paths.
    lua_settop(L, top);
}
