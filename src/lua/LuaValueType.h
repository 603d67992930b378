#pragma once

#include <new>

#include <lua.hpp>

#include "lua/LuaMetaType.h"

// Scaffolding shared by the script value types "Vector3", "Vector2" and
// "Color": each is a full userdata holding the engine value itself under a
// metatype without parent, published as the global of its name (the
// metatype's "methods" table, callable as the class constructor).
namespace LuaValueType {

// Values are recognised as the classes are: each type's metatype carries a
// mark keyed by the address of the type's name constant (the same pointer in
// every call for a type), so a check is one look-up in the value's own
// metatable. The metatype is also kept in the registry under that address,
// for making new values; neither path hashes a string.

// Pushes the type's metatype, or nothing (answering false) before it exists.
bool PushMetatable(lua_State* L, const char* type);
// The userdata's memory when its metatable is the type's metatype, else null.
void* Test(lua_State* L, int index, const char* type);
// The same, or the argument error "<type> expected, got <actual type>".
void* Check(lua_State* L, int index, const char* type);

// Pushes a new userdata of the type and answers its storage.
template <typename T>
T* PushNew(lua_State* L, const char* type) {
    T* value = new (lua_newuserdata(L, sizeof(T))) T();
    if (PushMetatable(L, type))
        lua_setmetatable(L, -2);
    return value;
}

// What a method takes after self.
enum class Operand { None, SameType, Number };

// A method's engine operation runs with self (and its operand) checked at
// stack indices 1 (and 2) and pushes its results.
struct Method {
    const char* name;
    Operand operand;
    lua_CFunction operation;
};

struct Definition {
    // The name constant whose address keys the metatype (see above).
    const char* type;
    // Class constructor: the class table, then the arguments.
    lua_CFunction classCall;
    // "New": the arguments only.
    lua_CFunction newFunction;
    // Null-terminated.
    const Method* methods;
    // Null-terminated; "__index" receives the "methods" table as upvalue 1.
    const luaL_Reg* metamethods;
};

void Register(lua_State* L, const Definition& definition);

// Pushes methods[key] (raw) of the "methods" table in upvalue 1 of the
// running "__index" closure.
int PushMethod(lua_State* L, int keyIndex);

} // namespace LuaValueType
