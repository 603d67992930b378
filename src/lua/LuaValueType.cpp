/*
 * Builds the metatypes behind the script value types and recognises their userdata. Register
 * creates a metatype, marks it with the address of the type's name, and wraps each method in a
 * closure that checks self and any operand before running the engine operation. Test and Check
 * look for that mark later, so they must be given the same name pointer that was registered.
 */
#include "lua/LuaValueType.h"

#include <cstring>

namespace {

// Upvalue 1 is the method's full name ("Vector3.cross"), upvalue 2 the
// operation and upvalue 3 the type's name constant.
const char* CheckSelf(lua_State* L) {
    const char* type = static_cast<const char*>(lua_touserdata(L, lua_upvalueindex(3)));
    LuaValueType::Check(L, 1, type);
    return type;
}

int RunOperation(lua_State* L) {
    // A direct C call, not lua_call: the operation runs in the caller's own stack frame, so the
    // checked values are still at indices 1 and 2 and its result count is passed straight on.
    return lua_tocfunction(L, lua_upvalueindex(2))(L);
}

int CallUnary(lua_State* L) {
    CheckSelf(L);
    return RunOperation(L);
}

void CheckOperandPresent(lua_State* L) {
    // Catches only a missing operand; an explicit nil counts towards the top and fails in the type
    // check that follows.
    if (lua_gettop(L) < 2)
        luaL_error(L, "Invalid number of arguments for function %s", lua_tostring(L, lua_upvalueindex(1)));
}

int CallWithSameType(lua_State* L) {
    const char* type = CheckSelf(L);
    CheckOperandPresent(L);
    LuaValueType::Check(L, 2, type);
    return RunOperation(L);
}

int CallWithNumber(lua_State* L) {
    CheckSelf(L);
    CheckOperandPresent(L);
    // Numeric strings pass too, so an operation must read its operand with a converting call such
    // as lua_tonumber.
    luaL_checknumber(L, 2);
    return RunOperation(L);
}

lua_CFunction CallerFor(LuaValueType::Operand operand) {
    switch (operand) {
    case LuaValueType::Operand::SameType:
        return CallWithSameType;
    case LuaValueType::Operand::Number:
        return CallWithNumber;
    case LuaValueType::Operand::None:
        break;
    }
    return CallUnary;
}

} // namespace

namespace LuaValueType {

void Register(lua_State* L, const Definition& definition) {
    const int top = lua_gettop(L);
    LuaMetaType metaType(definition.type);
    metaType.CreateMetaType(L, true);
    const int meta = lua_gettop(L);
    lua_pushvalue(L, meta);
    lua_rawsetp(L, LUA_REGISTRYINDEX, definition.type);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, meta, definition.type);
    lua_getfield(L, meta, "methods");
    const int methods = lua_gettop(L);

    lua_pushcfunction(L, definition.newFunction);
    lua_setfield(L, methods, "New");
    // Pushes nothing when there is no metatable, so the "methods" table must already have one for
    // index -2 to be right.
    lua_getmetatable(L, methods);
    lua_pushcfunction(L, definition.classCall);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);

    for (const Method* m = definition.methods; m->name; ++m) {
        lua_pushfstring(L, "%s.%s", definition.type, m->name);
        lua_pushcfunction(L, m->operation);
        lua_pushlightuserdata(L, const_cast<char*>(definition.type));
        lua_pushcclosure(L, CallerFor(m->operand), 3);
        lua_setfield(L, methods, m->name);
    }

    for (const luaL_Reg* f = definition.metamethods; f->name; ++f) {
        if (std::strcmp(f->name, "__index") == 0) {
            lua_pushvalue(L, methods);
            lua_pushcclosure(L, f->func, 1);
        } else {
            lua_pushcfunction(L, f->func);
        }
        lua_setfield(L, meta, f->name);
    }
    // With this field set, getmetatable gives scripts false and setmetatable raises an error.
    lua_pushboolean(L, 0);
    lua_setfield(L, meta, "__metatable");

    lua_pushvalue(L, methods);
    lua_setglobal(L, definition.type);
    lua_settop(L, top);
}

bool PushMetatable(lua_State* L, const char* type) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, type);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void* Test(lua_State* L, int index, const char* type) {
    void* memory = lua_touserdata(L, index);
    // Light userdata also yields a pointer, hence the type test. lua_getmetatable comes last
    // because it pushes only on success, so an early return leaves the stack unchanged.
    if (!memory || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_rawgetp(L, -1, type);
    const bool marked = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return marked ? memory : nullptr;
}

void* Check(lua_State* L, int index, const char* type) {
    if (void* memory = Test(L, index, type))
        return memory;
    luaL_argerror(L, index, lua_pushfstring(L, "%s expected, got %s", type, luaL_typename(L, index)));
    return nullptr;
}

int PushMethod(lua_State* L, int keyIndex) {
    lua_pushvalue(L, keyIndex);
    // An unknown key gives nil, not an error.
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

} // namespace LuaValueType
