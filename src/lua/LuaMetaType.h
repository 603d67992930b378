#pragma once

#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/LuaRights.h"

// The description of one Lua class or module as a table in the registry table
// "LuaMetaTypes": its name, parent, methods, attributes and metamethods, with
// the __index and __newindex functions that walk the chain of parents.
class LuaMetaType {
public:
    // An empty type name makes a module object's metatype.
    explicit LuaMetaType(const char* typeName = "", const char* parentName = "");

    void CreateMetaType(lua_State* L, bool leaveOnStack = false);
    // Pushes the metatype table.
    void GetMetatable() const;
    // Pushes a new empty table whose metatable is this metatype. A module with
    // protected members is withheld from mods' scripts (LuaSandbox).
    void CreateObject();

    static bool GetMetatableFromName(lua_State* L, const char* name);
    // The userdata's memory when its metatable is exactly the named metatype;
    // otherwise null.
    static void* TestUserdata(lua_State* L, int index, const char* name);

    // Completion names for the value on top of the stack, without the prefix.
    static void GetNames(lua_State* L, std::vector<std::string>& out, const std::string& prefix,
                         bool methodsOnly = false);
    static void CollectNames(lua_State* L, std::vector<std::string>& out, const std::string& prefix,
                             bool functionsOnly);

    // Asks who calls: what a mod reads of a method is handed out.
    static int l_index(LuaRights::Asker L);
    static int l_newindex(lua_State* L);

    // Builder: members are added while the metatype sits on the stack.
    void StartBuilding();
    void EndBuilding();
    void SetProtected(bool protect) { m_protect = protect; }
    void AddMethod(const char* name, lua_CFunction function);
    void AddAttribute(const char* name, lua_CFunction function);
    void AddMetaMethod(const char* name, lua_CFunction function);
    int GetBuildingIndex() const { return m_buildingIndex; }

    const std::string& GetTypeName() const { return m_typeName; }
    const std::string& GetParentName() const { return m_parentName; }
    lua_State* GetLuaState() const { return m_state; }
    int GetRef() const { return m_ref; }
    bool IsCreated() const { return m_ref != LUA_NOREF; }

private:
    void AddToSubtable(const char* table, const char* name, lua_CFunction function);

    std::string m_typeName;
    std::string m_parentName;
    lua_State* m_state = nullptr;
    int m_ref = LUA_NOREF;
    int m_buildingIndex = 0;
    bool m_protect = false;
    bool m_hasProtected = false;
};
