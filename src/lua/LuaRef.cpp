/*
 * Keeps Lua values reachable from C++ by storing them in a registry subtable, where luaL_ref gives
 * each an integer slot that copies of a handle share through a heap counter. The Unref that brings
 * the counter to zero frees counter and slot together. SaveToJson and LoadFromJson pass the held
 * value through the serializer, and a handle whose value an earlier one already loaded can join
 * that one's slot.
 */
#include "lua/LuaRef.h"

#include "lua/LuaManager.h"
#include "lua/LuaRun.h"
#include "lua/LuaSerializer.h"

namespace {

void PushRefTable(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaRef");
}

bool SerializerActive(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "CvSerializer");
    const bool active = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return active;
}

} // namespace

LuaRef::LuaRef(lua_State* L, int index) {
    // Fixed before anything is pushed, as a relative index would shift: with five values on the
    // stack, -1 becomes 5.
    index = lua_absindex(L, index);
    // The handle may outlive a coroutine that makes it: keep the main thread.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    m_state = lua_tothread(L, -1);
    lua_pop(L, 1);
    PushRefTable(L);
    lua_pushvalue(L, index);
    // A nil gets LUA_REFNIL, which differs from LUA_NOREF, so the handle still counts as valid and
    // pushes nil.
    m_id = luaL_ref(L, -2);
    lua_pop(L, 1);
    m_copies = new int32_t(1);
}

LuaRef::LuaRef(const LuaRef& other) : m_state(other.m_state), m_id(other.m_id), m_copies(other.m_copies) {
    Share();
}

LuaRef& LuaRef::operator=(const LuaRef& other) {
    if (this == &other)
        return *this;
    // When both handles already share a slot, the other's share keeps it alive here: a count of 2
    // drops to 1, and Share brings it back to 2.
    Unref();
    m_state = other.m_state;
    m_id = other.m_id;
    m_copies = other.m_copies;
    Share();
    return *this;
}

void LuaRef::Share() {
    if (m_state && m_id != LUA_NOREF && m_copies)
        ++*m_copies;
}

void LuaRef::Unref() {
    if (!m_state || m_id == LUA_NOREF)
        return;
    if (m_copies && --*m_copies == 0) {
        delete m_copies;
        PushRefTable(m_state);
        luaL_unref(m_state, -1, m_id);
        lua_pop(m_state, 1);
    }
    // m_state is kept, so a later LoadFromJson works on the same Lua state.
    m_copies = nullptr;
    m_id = LUA_NOREF;
}

void LuaRef::PushCopyToStack() const {
    PushRefTable(m_state);
    lua_rawgeti(m_state, -1, m_id);
    lua_remove(m_state, -2);
}

bool LuaRef::operator==(const LuaRef& other) const {
    if (!IsValid() || !other.IsValid())
        return IsValid() == other.IsValid();
    PushCopyToStack();
    other.PushCopyToStack();
    const bool same = lua_rawequal(m_state, -1, -2);
    lua_pop(m_state, 2);
    return same;
}

void LuaRef::SaveToJson(nlohmann::json& owner) const {
    if (!m_state || !SerializerActive(m_state))
        return;
    if (IsValid())
        PushCopyToStack();
    else
        lua_pushnil(m_state);
    LuaSerializer::pickle(m_state, -1, owner["lua_ref_json"], "");
    lua_pop(m_state, 1);
}

void LuaRef::LoadFromJson(const nlohmann::json& owner) {
    if (!m_state)
        m_state = Lua::manager->GetLuaState();
    lua_State* L = m_state;
    if (!SerializerActive(L))
        return;
    if (!owner.is_object() || !owner.contains("lua_ref_json"))
        throw SavedGameCorruptException();
    LuaSerializer::unpickle(L, owner["lua_ref_json"]);
    const int value = lua_gettop(L);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CvLuaRefLoadTable");
    if (Lua::IsTableKey(L, value)) {
        lua_pushvalue(L, value);
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
            const LuaRef* first = static_cast<const LuaRef*>(lua_touserdata(L, -1));
            lua_settop(L, value - 1);
            *this = *first;
            return;
        }
        lua_pop(L, 1);
    }
    *this = LuaRef(L, value);
    if (Lua::IsTableKey(L, value)) {
        lua_pushvalue(L, value);
        // The raw address is stored, so this handle must stay where it is while later loads may
        // look the value up.
        lua_pushlightuserdata(L, this);
        lua_rawset(L, -3);
    }
    lua_settop(L, value - 1);
}
