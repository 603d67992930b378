#include "lua/LuaValueType.h"

#include <algorithm>
#include <cstring>

namespace {

// Upvalue 1 is the method's full name ("Vector3.cross"), whose part before
// the dot is the type that self must have; upvalue 2 is the operation.
struct TypeName {
    char text[64] = {};
};

TypeName CheckSelf(lua_State* L) {
    size_t len = 0;
    const char* fullName = lua_tolstring(L, lua_upvalueindex(1), &len);
    TypeName type;
    const char* dot = static_cast<const char*>(std::memchr(fullName, '.', len));
    std::memcpy(type.text, fullName, std::min(dot ? size_t(dot - fullName) : len, sizeof(type.text) - 1));
    LuaMetaType::CheckUserdata(L, 1, type.text);
    return type;
}

int RunOperation(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(2))(L);
}

int CallUnary(lua_State* L) {
    CheckSelf(L);
    return RunOperation(L);
}

void CheckOperandPresent(lua_State* L) {
    if (lua_gettop(L) < 2)
        luaL_error(L, "Invalid number of arguments for function %s", lua_tostring(L, lua_upvalueindex(1)));
}

int CallWithSameType(lua_State* L) {
    const TypeName type = CheckSelf(L);
    CheckOperandPresent(L);
    LuaMetaType::CheckUserdata(L, 2, type.text);
    return RunOperation(L);
}

int CallWithNumber(lua_State* L) {
    CheckSelf(L);
    CheckOperandPresent(L);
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
    lua_getfield(L, meta, "methods");
    const int methods = lua_gettop(L);

    lua_pushcfunction(L, definition.newFunction);
    lua_setfield(L, methods, "New");
    lua_getmetatable(L, methods);
    lua_pushcfunction(L, definition.classCall);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);

    for (const Method* m = definition.methods; m->name; ++m) {
        lua_pushfstring(L, "%s.%s", definition.type, m->name);
        lua_pushcfunction(L, m->operation);
        lua_pushcclosure(L, CallerFor(m->operand), 2);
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
    lua_pushboolean(L, 0);
    lua_setfield(L, meta, "__metatable");

    lua_pushvalue(L, methods);
    lua_setglobal(L, definition.type);
    lua_settop(L, top);
}

int PushMethod(lua_State* L, int keyIndex) {
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

} // namespace LuaValueType
