#include "lua/LuaMetaType.h"

#include <cstring>

#include "core/Log.h"
#include "core/StringName.h"
#include "lua/LuaObject.h"
#include "lua/LuaPropertyMap.h"
#include "lua/LuaRights.h"
#include "lua/LuaTableNames.h"
#include "lua/LuaViews.h"

namespace {

void PushOrCreateMetaTypes(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaMetaTypes");
}

// The FNV-1a hash of a name, taken on every member access of an object with
// properties. Scripts use few member names, so the hashes of recently seen
// ones are kept in slots picked by the text's address and checked by content.
uint32_t NameHash(const char* text, size_t len) {
    struct Slot {
        uint32_t hash;
        uint8_t sizePlusOne; // 0: empty slot
        char text[27];
    };
    static thread_local Slot slots[64];
    if (len >= sizeof(Slot::text))
        return StringName::Hash(std::string_view(text, len));
    Slot& slot = slots[(reinterpret_cast<uintptr_t>(text) >> 4) & 63];
    if (slot.sizePlusOne == len + 1 && std::memcmp(slot.text, text, len) == 0)
        return slot.hash;
    slot.hash = StringName::Hash(std::string_view(text, len));
    slot.sizePlusOne = uint8_t(len + 1);
    std::memcpy(slot.text, text, len);
    return slot.hash;
}

// The hash of the text of the key at index 2 (a string or number); a number
// is converted on a copy, so the key itself stays a number for the member
// lookups that follow.
uint32_t HashKey(lua_State* L, int keyType) {
    int index = 2;
    if (keyType == LUA_TNUMBER) {
        lua_pushvalue(L, index);
        index = -1;
    }
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    const uint32_t hash = NameHash(text, len);
    if (keyType == LUA_TNUMBER)
        lua_pop(L, 1);
    return hash;
}

// __index and __newindex are closures over the keys they read on every call
// and over "LuaMetaTypes", so member lookups hash no strings.
enum Upvalue { METHODS = 1, ATTRS, PARENT, PROPERTIES, METATYPES };

// "LuaMetaTypes" is at metaTypes.
void PushMemberFunction(lua_State* L, lua_CFunction function, int metaTypes) {
    metaTypes = lua_absindex(L, metaTypes);
    for (const char* key : {"methods", "attrs", "parent", "__properties"})
        lua_pushstring(L, key);
    lua_pushvalue(L, metaTypes);
    lua_pushcclosure(L, function, 5);
}

// The properties of the userdata at index 1; null for an object without
// properties or with an empty property map.
PropertiedObject* PropertiesOf(lua_State* L) {
    lua_getuservalue(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushvalue(L, lua_upvalueindex(PROPERTIES));
    lua_rawget(L, -2);
    auto* properties = static_cast<PropertiedObject*>(
        lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr);
    lua_pop(L, 2);
    return properties && properties->properties.Count() != 0 ? properties : nullptr;
}

bool CanNameProperty(int keyType) {
    return keyType == LUA_TSTRING || keyType == LUA_TNUMBER;
}

enum class Member { None, Method, Attribute };

// Metatype at meta, key at index 2, inside __index: pushes the member and
// answers where it was found, a method (its table just below it) or an
// attribute (its getter's result), or answers None with the stack above meta
// unchanged.
Member LookupMemberHere(lua_State* L, int meta) {
    lua_pushvalue(L, lua_upvalueindex(METHODS));
    lua_rawget(L, meta);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return Member::Method;
    lua_pushvalue(L, lua_upvalueindex(ATTRS));
    lua_rawget(L, meta);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, meta);
        return Member::None;
    }
    // A getter's error (a dead object, a value of another kind) is the
    // caller's, as a method's is: its pcall sees it.
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
    }
    return Member::Attribute;
}

// A method on top, its table below and the metatype at meta: what a mod
// reads of it is what it reads of the game's values, named after the class
// ("Ship.OnScoopCargo"), for what scripts added to a class (a Lua function,
// a table) and for the engine's methods that ask who calls (LuaRights), so
// that a mod holds those only as carriers. Other methods it reads as they
// are, for speed: they act alike for every caller.
void HandOutMethod(LuaRights::Asker L, int meta) {
    const int type = lua_type(L, -1);
    const bool handedOut =
        type == LUA_TTABLE || (type == LUA_TFUNCTION &&
                               (!lua_iscfunction(L, -1) || LuaRights::JudgesCaller(lua_tocfunction(L, -1))));
    if (!handedOut || Lua::CallerIsGame(L))
        return;
    lua_getfield(L, meta, "type");
    LuaTableNames::Share(L, -3, lua_tostring(L, -1));
    lua_pop(L, 1);
    LuaRights::HandOutEntry(L, -2, 2);
}

// Replaces the metatype at meta with its parent's, or answers false when it
// has none; a missing parent metatype is a Lua error. Leaves nothing above meta.
bool MoveToParent(lua_State* L, int meta) {
    lua_pushvalue(L, lua_upvalueindex(PARENT));
    lua_rawget(L, meta);
    if (lua_isnil(L, -1)) {
        lua_settop(L, meta);
        return false;
    }
    lua_pushvalue(L, -1);
    lua_rawget(L, lua_upvalueindex(METATYPES));
    if (!lua_istable(L, -1))
        return luaL_error(L, "Encountered invalid parent metatype name %s", lua_tostring(L, -2)) != 0;
    lua_replace(L, meta);
    lua_settop(L, meta);
    return true;
}

} // namespace

LuaMetaType::LuaMetaType(const char* typeName, const char* parentName)
    : m_typeName(typeName ? typeName : ""), m_parentName(parentName ? parentName : "") {}

void LuaMetaType::CreateMetaType(lua_State* L, bool leaveOnStack) {
    m_state = L;
    PushOrCreateMetaTypes(L);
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
    PushMemberFunction(L, LuaRights::Asking<l_index>, -2);
    lua_setfield(L, -2, "__index");
    // A module object's members are read, also through a view.
    LuaViews::SetViewReader(L, LuaRights::Asking<l_index>, LuaRights::Asking<l_index>);
    PushMemberFunction(L, l_newindex, -2);
    lua_setfield(L, -2, "__newindex");

    lua_remove(L, -2);
    if (!leaveOnStack)
        lua_pop(L, 1);
}

void LuaMetaType::GetMetatable() const {
    PushOrCreateMetaTypes(m_state);
    lua_rawgeti(m_state, -1, m_ref);
    lua_remove(m_state, -2);
}

void LuaMetaType::CreateObject() {
    lua_newtable(m_state);
    GetMetatable();
    lua_setmetatable(m_state, -2);
    if (m_hasProtected)
        LuaRights::WithholdModule(m_state, -1);
}

bool LuaMetaType::GetMetatableFromName(lua_State* L, const char* name) {
    PushOrCreateMetaTypes(L);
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
    PushOrCreateMetaTypes(L);
    lua_getfield(L, -1, name);
    const bool same = lua_rawequal(L, -1, -3);
    lua_pop(L, 3);
    return same ? memory : nullptr;
}

int LuaMetaType::l_index(LuaRights::Asker L) {
    lua_settop(L, 2);
    const int selfType = lua_type(L, 1);
    if (selfType == LUA_TTABLE)
        return lua_getmetatable(L, 1) && LookupMemberHere(L, 3) != Member::None ? 1 : 0;
    if (selfType != LUA_TUSERDATA || !lua_getmetatable(L, 1))
        return 0;
    const int keyType = lua_type(L, 2);
    if (CanNameProperty(keyType)) {
        PropertiedObject* properties = PropertiesOf(L);
        if (properties && LuaPropertyMap::PushProperty(L, properties, HashKey(L, keyType)))
            return 1;
    }
    for (;;) {
        const Member member = LookupMemberHere(L, 3);
        if (member == Member::Method)
            HandOutMethod(L, 3);
        if (member != Member::None)
            return 1;
        if (!MoveToParent(L, 3))
            return 0;
    }
}

int LuaMetaType::l_newindex(lua_State* L) {
    lua_settop(L, 3);
    if (lua_istable(L, 1)) {
        lua_rawset(L, 1);
        return 0;
    }
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1))
        return luaL_error(L, "Attempt to set undefined property %s on %s", luaL_tolstring(L, 2, nullptr),
                          nullptr);
    if (CanNameProperty(lua_type(L, 2))) {
        PropertiedObject* properties = PropertiesOf(L);
        if (properties && LuaPropertyMap::AssignExisting(L, properties, 2, 3))
            return 0;
    }
    do {
        lua_pushvalue(L, lua_upvalueindex(ATTRS));
        lua_rawget(L, 4);
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
        lua_settop(L, 4);
    } while (MoveToParent(L, 4));
    const char* key = luaL_tolstring(L, 2, nullptr);
    return luaL_error(L, "Attempt to set undefined property %s on %s", key, nullptr);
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
    if (m_protect) {
        lua_pushcclosure(L, cv_lua_game_only, 1);
        m_hasProtected = true;
    }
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
                PushOrCreateMetaTypes(L);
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
