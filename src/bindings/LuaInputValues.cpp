/*
 * Checks arguments and builds metatables for the input value types, and decides which bindings a
 * mod may change or trigger. CreateMetaType binds each member's qualified name into its closure,
 * and MemberName reads it back so that the checks can name the running function in their errors.
 * The checks raise Lua errors instead of returning a failure, so callers use the result untested.
 * MarkIfModsOwn writes the registry table that RequireGameOrModsOwn reads, so a mod's binding has
 * to be marked before a mod can press or move it.
 */
#include "bindings/LuaInputValues.h"

#include "lua/LuaMetaType.h"
#include "lua/LuaRights.h"

namespace {

// The object check shared by methods and arguments: a userdata of another
// value type names its type; any other userdata is refused with `message`.
void* CheckValue(lua_State* L, int index, const char* type, const char* message) {
    luaL_checktype(L, index, LUA_TUSERDATA);
    if (void* memory = LuaMetaType::TestUserdata(L, index, type))
        return memory;
    // Only a foreign userdata gets here. A missing or empty type name falls through to the general
    // message, after the metatable and the field are popped.
    if (lua_getmetatable(L, index)) {
        lua_getfield(L, -1, "type");
        if (lua_type(L, -1) == LUA_TSTRING && *lua_tostring(L, -1))
            luaL_error(L, "Object on stack has type %s which can not be used as type %s\n",
                       lua_tostring(L, -1), type);
        lua_pop(L, 2);
    }
    luaL_error(L, message, LuaInputValues::MemberName(L));
    return nullptr;
}

} // namespace

namespace LuaInputValues {

void* Test(lua_State* L, int index, const char* type) {
    return LuaMetaType::TestUserdata(L, index, type);
}

// Works only inside a closure made with the name as upvalue 1; a plain C function has no such
// upvalue and gets "?".
const char* MemberName(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    return name ? name : "?";
}

void* CheckMethodSelf(lua_State* L, const char* type, int params) {
    void* self = CheckValue(L, 1, type, "Invalid userdata accessed for function %s");
    // Self is not counted in params: with params 2 the stack must hold at least three values.
    // Extra arguments are accepted.
    if (lua_gettop(L) < 1 + params)
        luaL_error(L, "Invalid number of arguments for function %s", MemberName(L));
    return self;
}

void* CheckArgument(lua_State* L, int index, const char* type) {
    return CheckValue(L, index, type, "Invalid userdata accessed for function %s");
}

bool CheckPropertyCall(lua_State* L, const char* type, void** self, bool writable) {
    const int args = lua_gettop(L);
    // A read passes self alone and an assignment passes self and the value, so two arguments mean
    // a write and three or more fit neither.
    if (args >= 3)
        luaL_error(L, "Invalid number of arguments for property getter/setter %s", MemberName(L));
    *self = Test(L, 1, type);
    if (!*self)
        luaL_error(L, "Null or invalid userdata accessed for property %s", MemberName(L));
    if (args == 2 && !writable)
        luaL_error(L, "Attempt to call undefined setter for property %s", MemberName(L));
    return args == 2;
}

void CreateMetaType(lua_State* L, const char* type, const Member* members, lua_CFunction gc) {
    LuaMetaType metaType(type);
    metaType.CreateMetaType(L, true);
    const int meta = lua_gettop(L);
    // A row with a null name ends the list, and a null list is allowed. Type "LuaInputAxis" with
    // member "SetValue" gives the upvalue "LuaInputAxis.SetValue".
    for (const Member* m = members; m && m->name; ++m) {
        lua_getfield(L, meta, m->property ? "attrs" : "methods");
        lua_pushfstring(L, "%s.%s", type, m->name);
        lua_pushcclosure(L, m->function, 1);
        lua_setfield(L, -2, m->name);
        lua_pop(L, 1);
    }
    // The finaliser's upvalue is the bare type name, not a qualified one, because Collect hands it
    // to Test to recognise its own values.
    lua_pushstring(L, type);
    lua_pushcclosure(L, gc, 1);
    lua_setfield(L, meta, "__gc");
    lua_settop(L, meta - 1);
}

void RequireGame(LuaRights::Asker L, const char* function) {
    if (!Lua::CallerIsGame(L))
        luaL_error(L, "%s: a mod may read the player's bindings and controls but not change or save them",
                   function);
}

namespace {

// The registry table of the bindings mods registered, keyed by kind and id.
void PushModsOwnKey(lua_State* L, const char* kind, const std::string& id) {
    // Leaves the table with the key above it, and creates the table on first use. The kind keeps
    // an action and an axis of the same id apart: "LuaInputAction" and "Fire" make
    // "LuaInputAction:Fire".
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaInputModsOwn");
    lua_pushstring(L, kind);
    lua_pushliteral(L, ":");
    lua_pushlstring(L, id.data(), id.size());
    lua_concat(L, 3);
}

} // namespace

void MarkIfModsOwn(LuaRights::Asker L, const char* kind, const std::string& id) {
    if (Lua::CallerIsGame(L))
        return;
    PushModsOwnKey(L, kind, id);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void RequireGameOrModsOwn(LuaRights::Asker L, const char* kind, const std::string& id) {
    if (Lua::CallerIsGame(L))
        return;
    PushModsOwnKey(L, kind, id);
    // A key that was never marked reads as nil, which counts as not owned.
    lua_rawget(L, -2);
    const bool own = lua_toboolean(L, -1);
    lua_pop(L, 2);
    if (!own)
        luaL_error(L, "%s: a mod may press or move only the bindings a mod registered, not '%s'",
                   MemberName(L), id.c_str());
}

Input::Manager* Manager(lua_State* L) {
    if (!Cv::input)
        luaL_error(L, "the program has no input manager");
    return Cv::input;
}

} // namespace LuaInputValues
