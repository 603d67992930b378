#pragma once

#include <imgui.h>
#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

// ImGui's enums and flag sets by name for the scripts. Scripts see the values
// of the ImGui release the scripts were written for; `native` is the value of
// the same name in the ImGui this program is built on (-1: it has none).
template <typename T>
class LuaFlags {
public:
    struct Entry {
        const char* name;
        T value;
        T native;
    };
    enum Kind { ENUM, FLAGS };

    LuaFlags(Kind kind, std::vector<Entry> entries)
        : m_kind(kind), m_entries(std::move(entries)), m_setOrder(SetOrder(m_entries)) {}

    // Builds the name-to-value table in the registry; throws std::runtime_error when done twice.
    void Register(lua_State* L, const char* typeName);
    // Forgets the registry table (its Lua state is being closed).
    void Unregister() { m_ref = LUA_NOREF; }
    T LookupEnum(lua_State* L, int index) const;
    T LookupName(lua_State* L, int index, int tableIndex) const;
    T LookupFlagsTable(lua_State* L, int index) const;
    T CheckEnum(lua_State* L, int index) const;
    T CheckFlags(lua_State* L, int index, T defaultValue) const;

    // The scripts' value in this program's ImGui: enums by entry (-1 for an
    // unknown value), flag sets by the entries they contain; bits no entry
    // names and names this ImGui lacks are dropped.
    T ToNative(T value) const;

    const std::vector<Entry>& Entries() const { return m_entries; }
    const std::string& TypeName() const { return m_typeName; }
    bool IsRegistered() const { return m_ref != LUA_NOREF; }

private:
    // Indices of the entries with a value, named sets first (largest first),
    // then single bits: the order in which ToNative takes them.
    static std::vector<size_t> SetOrder(const std::vector<Entry>& entries);

    Kind m_kind;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_setOrder;
    std::string m_typeName;
    int m_ref = LUA_NOREF;
};

namespace CvGui {

extern LuaFlags<ImGuiButtonFlags> imguiButtonFlags;
extern LuaFlags<int> imguiChildWindowFlags;
extern LuaFlags<ImGuiColorEditFlags> imguiColorEditFlags;
extern LuaFlags<ImGuiComboFlags> imguiComboFlags;
extern LuaFlags<ImGuiFocusedFlags> imguiFocusedFlags;
extern LuaFlags<ImGuiHoveredFlags> imguiHoveredFlags;
extern LuaFlags<ImGuiCol> imguiColTable;
extern LuaFlags<ImGuiCond> imguiCondTable;
extern LuaFlags<ImGuiStyleVar> imguiStyleVarTable;
extern LuaFlags<ImGuiInputTextFlags> imguiInputTextFlags;
extern LuaFlags<ImGuiSelectableFlags> imguiSelectableFlags;
extern LuaFlags<ImGuiTableBgTarget> imguiTableBgTargetFlags;
extern LuaFlags<ImGuiTableColumnFlags> imguiTableColumnFlags;
extern LuaFlags<ImGuiTableFlags> imguiTableFlags;
extern LuaFlags<ImGuiTreeNodeFlags> imguiTreeNodeFlags;
extern LuaFlags<ImGuiWindowFlags> imguiWindowFlags;

// Registers the sixteen tables under their Lua names.
void RegisterFlagTables(lua_State* L);
void UnregisterFlagTables();

// Child windows in this ImGui take a border switch and window flags.
struct NativeChildFlags {
    bool border = false;
    ImGuiWindowFlags windowFlags = 0;
};
NativeChildFlags ToNativeChildFlags(int scriptFlags);

} // namespace CvGui
