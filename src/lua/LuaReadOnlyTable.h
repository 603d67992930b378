#pragma once

#include <lua.hpp>

// The read-only table proxy.
namespace Lua {

// Pushes a read-only proxy of the table at index: reads, # and pairs/ipairs go
// to the table (whose iterators never hand out the table itself), writes
// raise "attempting to write to a read-only table".
void MakeReadOnlyTable(lua_State* L, int index);
// Pushes the table behind a read-only proxy.
void GetReadOnlyTableSource(lua_State* L, int index);

} // namespace Lua
