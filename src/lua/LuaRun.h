#pragma once

#include <string>

#include <lua.hpp>

#include "lua/LuaRights.h"

// How the engine loads and runs script files and calls script functions. Any
// script error that reaches the engine is fatal: it is logged with a stack dump
// and a traceback and then ends the program through Lua::Fatal.

namespace Lua {

// Receives the text of a fatal script error. The default ends the program
// through the log's fatal path; tests install one that records the text and
// returns, in which case the failed call unwinds as an ordinary Lua error.
using FatalHandler = void (*)(const std::string& message);
FatalHandler SetFatalHandler(FatalHandler handler);
void Fatal(const std::string& message);

// Leaves (table, last name component) on the stack for a store below the
// registry table "CoreImports"; with no component only the table is pushed
// and the answer is false.
bool GetOrCreateCoreImport(lua_State* L, const char* dottedName);

// The first level from `level` up that runs script code (not a C function),
// its source in ar; -1 when there is none.
int ScriptLevel(lua_State* L, int level, lua_Debug& ar);

// Compiles one file's bytes (a leading byte-order mark is skipped); whether
// it is the game's (`isGame`) is decided here, once, for every function it
// holds (LuaRights.h). A mod's files are compiled as text only (a
// precompiled chunk from them is refused) and run over the mods' globals
// (LuaSandbox).
int LoadChunk(lua_State* L, const char* data, size_t size, const std::string& path, bool isGame);
// Loads and runs one file in its own environment table (reads fall back to the
// globals); leaves nresults results, nils when the file failed.
void DoChunk(lua_State* L, const char* data, size_t size, const std::string& path, bool isGame,
             const std::string& fullPath, int nresults);

// lua_pcall under the script watch (LuaScriptWatch): every call from the
// engine into scripts goes through it or through cv_lua_checked_call, so no
// script can keep the program from drawing frames or from ending.
int WatchedPcall(lua_State* L, int nargs, int nresults, int handler);
// Pushes the member `name` of the engine object at index as the engine reads
// it: its metatable's __index is itself the protected function, with no C
// function of the engine's below it, so that the read counts as the game's
// code's and a method scripts added to the class comes as the function
// itself, whose results are the engine's as they are. False, with nothing
// pushed, when the object has no __index function or the read raises.
bool PushEngineMember(lua_State* L, int index, const char* name);

} // namespace Lua

int cv_lua_checked_call(lua_State* L, int nargs, int nresults);
int cv_lua_panic(lua_State* L);
int cv_lua_traceback_handler(lua_State* L);
int cv_lua_warn(lua_State* L, const char* format, ...);

namespace FileSystem {
class FileData;
}

// Script files from the data file system.
int cv_lua_load_chunk(lua_State* L, const FileSystem::FileData& code);
void cv_lua_dofile(lua_State* L, const FileSystem::FileData& code, int nresults);
void cv_lua_dofile_path(lua_State* L, const std::string& path, int nresults);

namespace Lua {

// Whether the value at index may key a table: storing nil or a NaN number
// as a key raises a raw Lua error.
bool IsTableKey(lua_State* L, int index);

// Pushes an error message with the script position, as luaL_error would raise
// it, and answers -1. C functions that hold C++ objects return it and let
// RaisePushedError raise the error once those objects are gone.
int PushError(lua_State* L, const char* format, ...);

// Wraps a C function that answers -1 after PushError.
template <int (*F)(lua_State*)>
int RaisePushedError(lua_State* L) {
    const int results = F(L);
    return results >= 0 ? results : lua_error(L);
}
// The same for an asker (LuaRights::Asking).
template <int (*F)(LuaRights::Asker)>
int RaisePushedError(LuaRights::Asker L) {
    const int results = F(L);
    return results >= 0 ? results : lua_error(L);
}

} // namespace Lua
