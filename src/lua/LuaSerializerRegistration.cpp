#include "lua/LuaSerializer.h"

#include "core/Log.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

// The scripts' registrations with the serializer: a module's save and load
// functions, a class, a persistent object, each under a name.

namespace {

// Raises the refusal when the script calling a registration may not store
// the name (argument 2) in the registration table `table`. A name the game's
// own scripts registered is theirs: a mod registers names of its own, and is
// refused one of the game's, which would hand it the game's saved state or
// have its code save and load the game's values. A name a mod took first is
// taken back by the game's registration, with a warning.
void ClaimName(LuaRights::Asker L, const char* table, const char* what) {
    const char* name = luaL_checkstring(L, 2);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CvSerializerGameNames");
    luaL_getsubtable(L, -1, table);
    lua_getfield(L, -1, name);
    const bool games = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!Lua::CallerIsGame(L)) {
        lua_pop(L, 2);
        if (games)
            luaL_argerror(
                L, 2,
                lua_pushfstring(L, "the %s '%s' is the game's own: a mod can't replace it", what, name));
        return;
    }
    if (!games) {
        luaL_getsubtable(L, LUA_REGISTRYINDEX, table);
        lua_getfield(L, -1, name);
        if (!lua_isnil(L, -1))
            Log::Warning("Serializer: the game's {} '{}' replaces the one a mod registered under its name",
                         what, name);
        lua_pop(L, 2);
        lua_pushboolean(L, true);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 2);
}

int l_register(LuaRights::Asker L) {
    luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    luaL_checktype(L, 4, LUA_TFUNCTION);
    ClaimName(L, "CvSerializerCallbacks", "module");
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CvSerializerCallbacks");
    lua_pushvalue(L, 2);
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 4);
    lua_rawseti(L, -2, 2);
    lua_rawset(L, -3);
    return 0;
}

int l_register_class(LuaRights::Asker L) {
    const char* name = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    lua_getfield(L, 3, "Serialize");
    if (lua_isnil(L, -1))
        return luaL_error(L, "Serializer class '%s' has no 'Serialize' method", name);
    lua_getfield(L, 3, "Unserialize");
    if (lua_isnil(L, -1))
        return luaL_error(L, "Serializer class '%s' has no 'Unserialize' method", name);
    ClaimName(L, "CvSerializerClasses", "class");
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CvSerializerClasses");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, name);
    return 0;
}

int l_register_persistent(LuaRights::Asker L) {
    luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    ClaimName(L, "CvSerializerPersistent", "persistent object");
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CvSerializerPersistent");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

} // namespace

void LuaSerializer::Register() {
    lua_State* L = Lua::manager->GetLuaState();
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "CvSerializerPersistent");
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "CvSerializerClasses");
    const luaL_Reg methods[] = {
        {"Register", LuaRights::Asking<l_register>},
        {"RegisterClass", LuaRights::Asking<l_register_class>},
        {"RegisterPersistent", LuaRights::Asking<l_register_persistent>},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Serializer");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr);
    lua_rawset(L, -3);
    lua_settop(L, top);
}
