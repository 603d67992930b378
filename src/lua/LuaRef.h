#pragma once

#include <cstdint>

#include <lua.hpp>
#include <nlohmann/json.hpp>

// A counted handle that keeps one Lua value alive in the registry table
// "LuaRef" for as long as any copy of it exists. Main thread only.
class LuaRef {
public:
    LuaRef() = default;
    // Keeps a copy of the value at the stack index (which stays there).
    LuaRef(lua_State* L, int index);
    LuaRef(const LuaRef& other);
    LuaRef& operator=(const LuaRef& other);
    ~LuaRef() { Unref(); }

    // Gives up this handle's share; the last share frees the registry slot.
    void Unref();
    bool IsValid() const { return m_state && m_id != LUA_NOREF; }
    // Pushes the held value; only for valid handles.
    void PushCopyToStack() const;
    lua_State* GetLua() const { return m_state; }

    // Only inside a save or load of the serializer; otherwise they do nothing.
    void SaveToJson(nlohmann::json& owner) const;
    void LoadFromJson(const nlohmann::json& owner);

    bool operator==(const LuaRef& other) const;

private:
    void Share();

    lua_State* m_state = nullptr;
    int m_id = LUA_NOREF;
    int32_t* m_copies = nullptr;
};
