/*
 * Runs Lua definition scripts one chunk at a time and publishes the classes they use. RunDirectory
 * walks a folder recursively and RunString takes text already in memory; both pass the load result
 * to RunLoaded, which calls the chunk or logs why it failed. Either way the Lua stack ends as it
 * began. Classes have to be registered in the state before the scripts that use them run.
 */
#include "galaxy/DefinitionScripts.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaRun.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// The loaded chunk on top of the stack is run under a traceback handler.
bool RunLoaded(lua_State* L, int loadStatus, const std::string& name, const char* what) {
    // A chunk that did not load leaves its message on top of the stack, just as a failed run does,
    // so both share the report below.
    if (loadStatus == LUA_OK) {
        lua_pushcfunction(L, cv_lua_traceback_handler);
        // The handler goes beneath the chunk, so its index stays valid during the call and
        // removing it leaves an error message on top.
        lua_insert(L, -2);
        const int handler = lua_gettop(L) - 1;
        // A script that never ends is stopped and skipped like one that fails.
        const int status = Lua::WatchedPcall(L, 0, 0, handler);
        lua_remove(L, handler);
        if (status == LUA_OK)
            return true;
        if (status == LUA_ERRMEM) {
            lua_pop(L, 1);
            lua_pushstring(L, LuaMemoryLimit::ErrorText().c_str());
        }
    }
    const char* message = lua_tostring(L, -1);
    Log::Warning("{} {} failed and is skipped: {}\n", what, name,
                 message ? message : "(error object is not a string)");
    lua_pop(L, 1);
    return false;
}

bool IsLuaFile(const FileSystem::FileInfo& info) {
    std::string name = info.GetName();
    if (!info.IsFile() || name.size() < 4)
        return false;
    // Lower-casing first makes "SOL.LUA" count as a script too.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name.compare(name.size() - 4, 4, ".lua") == 0;
}

} // namespace

void DefinitionScripts::RunDirectory(lua_State* L, const std::string& path, const char* what) {
    for (FileSystem::FileEnumerator e(FileSystem::gameDataFiles, path,
                                      FileSystem::FileEnumerator::WithDirectories);
         !e.Finished(); e.Next()) {
        const FileSystem::FileInfo& info = e.Current();
        if (info.IsDir()) {
            RunDirectory(L, info.GetPath(), what);
            continue;
        }
        if (!IsLuaFile(info))
            continue;
        RefCountedPtr<FileSystem::FileData> code = info.GetSource()->ReadFile(info.GetPath());
        if (!code)
            continue;
        RunLoaded(L, cv_lua_load_chunk(L, *code), info.GetPath(), what);
        // Objects the script dropped (a failed definition) go now, while the
        // registry they may refer to is still loading.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

bool DefinitionScripts::RunString(lua_State* L, const std::string& code, const char* what) {
    return RunLoaded(L, luaL_loadbuffer(L, code.data(), code.size(), "text"), "text", what);
}

int DefinitionScripts::ReturnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

void DefinitionScripts::RegisterClass(lua_State* L, const char* name, const luaL_Reg* methods,
                                      lua_CFunction finaliser) {
    luaL_newmetatable(L, name);
    lua_newtable(L);
    luaL_setfuncs(L, methods, 0);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, finaliser);
    lua_setfield(L, -2, "__gc");
    // With this field set, getmetatable gives scripts false and setmetatable raises.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}
