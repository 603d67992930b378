#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <lua.hpp>

// The records the rights of scripts are kept in (LuaRights.h states the
// rule): which script files are the game's, which functions are carriers and
// what they stand for, and the view objects that stand for tables. Shared by
// the crossing (LuaRights) and the views' behaviour (LuaViews); it decides
// nothing itself. The records live in the state's registry, with weak keys
// where they follow the values they describe; main thread only.
namespace LuaRightsRecords {

// What the state's C functions are to the rights: those carriers run (a
// function whose C function is not among them is no carrier, told without a
// look at the registry), and the readers a view's read runs in place of an __index function (LuaViews).
// One per state, made at its first use and freed with the state: a state
// may be made on another thread (the galaxy's definition scripts).
struct CFunctionRecords {
    std::unordered_set<lua_CFunction> carrierCode;
    std::vector<std::pair<lua_CFunction, lua_CFunction>> viewReaders;
};
CFunctionRecords& CFunctions(lua_State* L);

// Pushes the registry's table of that key (found by the key's address: one
// array of each name), made when missing: with weak keys, or holding its
// keys (PushKept).
void PushWeakKeyed(lua_State* L, const char* key);
void PushKept(lua_State* L, const char* key);

// Scripts. Whether a file is the game's is decided once, by the one loader
// (Lua::LoadChunk), from where the file was found: its chunk name records it,
// and no script can compile a chunk of its own ("load" and its kin are gone).

// The chunk name the loader gives a file: the game's files carry a mark that
// no other path can produce.
std::string ChunkName(const std::string& path, bool game);
// Whether a function's source (lua_Debug::source) is a file of the game's.
bool IsGameSource(const char* source);
// The path a source names, without the game's mark ("libs/x.lua").
const char* SourcePath(const char* source);
// Whether the value at index is a Lua function of a mod's file.
bool IsModFunction(lua_State* L, int index);

// Carriers: the functions of the game's a mod holds (LuaRights).

// Whether the function running at the stack level in ar is a carrier.
bool RunsCarrier(lua_State* L, lua_Debug& ar);

// Records the function at index as a carrier standing for the function at
// `original`; the text ("'Event.Queue'") names it in messages.
void MarkCarrier(lua_State* L, int carrier, int original, const std::string& name);
// Whether the value at index is a carrier.
bool IsCarrier(lua_State* L, int index);
// Pushes the name of the carrier at index, nil when it is none.
void PushCarrierName(lua_State* L, int index);
// Replaces the function on top of the stack by its carrier when it has one;
// answers whether it did.
bool ToKnownCarrier(lua_State* L);
// Records the function at index `carrier` as the one carrier of the function
// at `original`: a function handed out twice is the same value
// (Event.Deregister finds what Event.Register was given).
void SetCarrierOf(lua_State* L, int original, int carrier);
// Records where a mod's script last handed the carrier at index to the
// game's code ("mods/x.lua:7"), for the messages of its errors.
void SetHandOverPlace(lua_State* L, int carrier, const std::string& place);
// Pushes that place of the carrier at index, nil when there is none.
void PushHandOverPlace(lua_State* L, int carrier);
// Replaces a carrier on top of the stack by the function it stands for; any
// other value stays.
void ToOriginal(lua_State* L);

// Views: the userdata standing for a table, of one of two kinds (LuaViews
// gives them their behaviour through the metatable it installs).
enum class ViewKind : unsigned char { ReadOnly, Mod };

// Pushes a new view of that kind of the table at index.
void PushNewView(lua_State* L, int table, ViewKind kind);
// Pushes the one view mods get of the table at index.
void PushView(lua_State* L, int table);
// The kind of the view at index, or null when the value there is not one.
const ViewKind* ViewKindAt(lua_State* L, int index);
// Whether the value at index is a view (of either kind); when it is, its
// table is pushed.
bool PushViewed(lua_State* L, int index);
// Whether the value at index is a read-only table; when it is, its table is
// pushed.
bool PushReadOnlySource(lua_State* L, int index);
// Pushes the views' metatable, nil before LuaViews::Open set it.
void PushViewMetatable(lua_State* L);
// Sets the table at index as the views' metatable.
void SetViewMetatable(lua_State* L, int index);

} // namespace LuaRightsRecords
