#include "lua/LuaMetaType.h"

#include "core/Log.h"
#include "core/StringName.h"
#include "lua/LuaObject.h"
#include "lua/LuaPropertyMap.h"
#include "lua/LuaUtils.h"

namespace {

void PushMetaTypes(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaMetaTypes");
}

uint32_t HashKey(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    return StringName::Hash(std::string_view(text, len));
}

// __index and __newindex are closures over the keys they read on every call,
// so member lookups hash no strings.
enum Upvalue { METHODS = 1, ATTRS, PARENT, PROPERTIES };

void PushMemberFunction(lua_State* L, lua_CFunction function) {
    for (const char* key : {"methods", "attrs", "parent", "__properties"})
        lua_pushstring(L, key);
    lua_pushcclosure(L, function, 4);
}

// The properties of a userdata at index 1 when the key at index 2 can name one.
PropertiedObject* PropertiesHolding(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
        return nullptr;
    lua_getuservalue(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushvalue(L, lua_upvalueindex(PROPERTIES));
    lua_rawget(L, -2);
    void* pointer = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 2);
    return static_cast<PropertiedObject*>(pointer);
}

// Metatype at -2, key at -1, inside __index: pushes the member and answers true.
bool LookupMemberHere(lua_State* L) {
    const int meta = lua_absindex(L, -2);
    const int key = meta + 1;
    lua_pushvalue(L, lua_upvalueindex(METHODS));
    lua_rawget(L, meta);
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(ATTRS));
    lua_rawget(L, meta);
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        cv_lua_checked_call(L, 1, 1);
    }
    return true;
}

// Replaces the metatype on top of the stack with its parent's, or answers false
// (nothing left) when it has none; a missing parent metatype is a Lua error.
bool MoveToParent(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(PARENT));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    PushMetaTypes(L);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1))
        return luaL_error(L, "Encountered invalid parent metatype name %s", lua_tostring(L, -3)) != 0;
    lua_replace(L, -4);
    lua_pop(L, 2);
    return true;
}

} // namespace

LuaMetaType::LuaMetaType(const char* typeName, const char* parentName)
    : m_typeName(typeName ? typeName : ""), m_parentName(parentName ? parentName : "") {}

void LuaMetaType::CreateMetaType(lua_State* L, bool leaveOnStack) {
    m_state = L;
    PushMetaTypes(L);
    if (!m_typeName.empty()) {
        lua_getfield(L, -1, m_typeName.c_str());
        if (!lua_isnil(L, -1))
            Log::InfoPrintf("Double-initialization of lua metatype %s. Do you have a name conflict?\n",
                            m_typeName.c_str());
        lua_pop(L, 1);
    }
    lua_newtable(L);
    if (!m_typeName.empty()) {
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, m_typeName.c_str());
    }
    lua_pushvalue(L, -1);
    m_ref = luaL_ref(L, -3);

    lua_pushlstring(L, m_typeName.data(), m_typeName.size());
    lua_setfield(L, -2, "type");
    if (!m_parentName.empty()) {
        lua_pushlstring(L, m_parentName.data(), m_parentName.size());
        lua_setfield(L, -2, "parent");
    }
    lua_newtable(L);
    lua_setfield(L, -2, "attrs");
    lua_newtable(L);
    lua_newtable(L);
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "methods");
    PushMemberFunction(L, l_index);
    lua_setfield(L, -2, "__index");
    PushMemberFunction(L, l_newindex);
    lua_setfield(L, -2, "__newindex");

    lua_remove(L, -2);
    if (!leaveOnStack)
        lua_pop(L, 1);
}

void LuaMetaType::GetMetatable() const {
    PushMetaTypes(m_state);
    lua_rawgeti(m_state, -1, m_ref);
    lua_remove(m_state, -2);
}

void LuaMetaType::CreateObject() {
    lua_newtable(m_state);
    GetMetatable();
    lua_setmetatable(m_state, -2);
}

bool LuaMetaType::GetMetatableFromName(lua_State* L, const char* name) {
    PushMetaTypes(L);
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

void* LuaMetaType::TestUserdata(lua_State* L, int index, const char* name) {
    void* memory = lua_touserdata(L, index);
    if (!memory || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    PushMetaTypes(L);
    lua_getfield(L, -1, name);
    const bool same = lua_rawequal(L, -1, -3);
    lua_pop(L, 3);
    return same ? memory : nullptr;
}

void* LuaMetaType::CheckUserdata(lua_State* L, int index, const char* name) {
    void* memory = TestUserdata(L, index, name);
    if (!memory)
        luaL_argerror(L, index, lua_pushfstring(L, "%s expected, got %s", name, luaL_typename(L, index)));
    return memory;
}

bool LuaMetaType::GetAttr(lua_State* L, int metaIndex, int keyIndex) {
    metaIndex = lua_absindex(L, metaIndex);
    keyIndex = lua_absindex(L, keyIndex);
    lua_getfield(L, metaIndex, "attrs");
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool LuaMetaType::LookupMember(lua_State* L) {
    const int meta = lua_absindex(L, -2);
    const int key = lua_absindex(L, -1);
    lua_getfield(L, meta, "methods");
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    if (!GetAttr(L, meta, key))
        return false;
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        cv_lua_checked_call(L, 1, 1);
    }
    return true;
}

int LuaMetaType::l_index(lua_State* L) {
    lua_settop(L, 2);
    if (lua_istable(L, 1)) {
        lua_getmetatable(L, 1);
        lua_pushvalue(L, 2);
        return LookupMemberHere(L) ? 1 : 0;
    }
    if (PropertiedObject* properties = PropertiesHolding(L)) {
        if (LuaPropertyMap::PushProperty(L, properties, HashKey(L, 2)))
            return 1;
    }
    if (!lua_getmetatable(L, 1))
        return 0;
    for (;;) {
        lua_pushvalue(L, 2);
        if (LookupMemberHere(L))
            return 1;
        lua_pop(L, 1);
        if (!MoveToParent(L))
            return 0;
    }
}

int LuaMetaType::l_newindex(lua_State* L) {
    lua_settop(L, 3);
    if (lua_istable(L, 1)) {
        lua_rawset(L, 1);
        return 0;
    }
    if (PropertiedObject* properties = PropertiesHolding(L)) {
        if (LuaPropertyMap::AssignExisting(L, properties, 2, 3))
            return 0;
    }
    if (!lua_getmetatable(L, 1))
        return luaL_error(L, "Attempt to set undefined property %s on %s", luaL_tolstring(L, 2, nullptr),
                          nullptr);
    for (;;) {
        lua_pushvalue(L, 2);
        if (GetAttr(L, -2, -1) && lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            cv_lua_checked_call(L, 2, 0);
            return 0;
        }
        lua_settop(L, 4);
        lua_getfield(L, -1, "parent");
        const bool hasParent = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!hasParent) {
            const char* key = luaL_tolstring(L, 2, nullptr);
            const char* object =
                lua_istable(L, 1) ? lua_pushfstring(L, "table: %p", lua_topointer(L, 1)) : nullptr;
            return luaL_error(L, "Attempt to set undefined property %s on %s", key, object);
        }
        MoveToParent(L);
    }
}

void LuaMetaType::StartBuilding() {
    GetMetatable();
    m_buildingIndex = lua_gettop(m_state);
}

void LuaMetaType::EndBuilding() {
    lua_remove(m_state, m_buildingIndex);
    m_buildingIndex = 0;
}

void LuaMetaType::AddToSubtable(const char* table, const char* name, lua_CFunction function) {
    lua_State* L = m_state;
    if (table)
        lua_getfield(L, m_buildingIndex, table);
    else
        lua_pushvalue(L, m_buildingIndex);
    lua_pushcfunction(L, function);
    if (m_protect)
        lua_pushcclosure(L, cv_lua_trusted_only, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void LuaMetaType::AddMethod(const char* name, lua_CFunction function) {
    AddToSubtable("methods", name, function);
}
void LuaMetaType::AddAttribute(const char* name, lua_CFunction function) {
    AddToSubtable("attrs", name, function);
}
void LuaMetaType::AddMetaMethod(const char* name, lua_CFunction function) {
    AddToSubtable(nullptr, name, function);
}

void LuaMetaType::CollectNames(lua_State* L, std::vector<std::string>& out, const std::string& prefix,
                               bool functionsOnly) {
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) == LUA_TSTRING && (!functionsOnly || lua_isfunction(L, -1))) {
            size_t len = 0;
            const char* key = lua_tolstring(L, -2, &len);
            std::string name(key, len);
            if (!name.empty() && name[0] != '_' && name.compare(0, prefix.size(), prefix) == 0)
                out.push_back(name.substr(prefix.size()));
        }
        lua_pop(L, 1);
    }
}

void LuaMetaType::GetNames(lua_State* L, std::vector<std::string>& out, const std::string& prefix,
                           bool methodsOnly) {
    if (!prefix.empty() && prefix[0] == '_')
        return;
    const int top = lua_gettop(L);
    const int value = top;
    if (!lua_istable(L, value) && !lua_getmetatable(L, value))
        return;
    lua_settop(L, top);

    if (lua_type(L, value) == LUA_TUSERDATA) {
        lua_getmetatable(L, value);
        lua_getfield(L, -1, "type");
        const bool isMetaType = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isMetaType) {
            for (;;) {
                lua_getfield(L, -1, "methods");
                CollectNames(L, out, prefix, methodsOnly);
                lua_pop(L, 1);
                if (!methodsOnly) {
                    lua_getfield(L, -1, "attrs");
                    CollectNames(L, out, prefix, false);
                    lua_pop(L, 1);
                }
                lua_getfield(L, -1, "parent");
                if (lua_isnil(L, -1))
                    break;
                PushMetaTypes(L);
                lua_pushvalue(L, -2);
                lua_rawget(L, -2);
                if (!lua_istable(L, -1))
                    break;
                lua_replace(L, -4);
                lua_pop(L, 2);
            }
            lua_settop(L, top);
            return;
        }
        lua_pop(L, 1);
    }

    if (!lua_istable(L, value)) {
        lua_getmetatable(L, value);
        lua_getfield(L, -1, "__index");
        const bool indexIsTable = lua_istable(L, -1);
        lua_settop(L, top);
        if (!indexIsTable)
            return;
    } else {
        lua_pushvalue(L, value);
        CollectNames(L, out, prefix, methodsOnly);
        lua_pop(L, 1);
    }
    lua_pushvalue(L, value);
    while (lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, -1, "__index");
        if (!lua_istable(L, -1))
            break;
        CollectNames(L, out, prefix, methodsOnly);
        lua_remove(L, -2);
    }
    lua_settop(L, top);
}
