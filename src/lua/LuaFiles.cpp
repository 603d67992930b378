/*
 * Turns script files read through the data file system into loaded or running Lua chunks. Running
 * by path reads the file, then takes the same way as running file data already in memory: the
 * runtime gets the code, its path and whether its source is the game's. A file without a source
 * counts as not the game's.
 */
#include <string>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "lua/LuaRun.h"

// Script files read through the data file system.

int cv_lua_load_chunk(lua_State* L, const FileSystem::FileData& code) {
    const FileSystem::FileInfo& info = code.GetInfo();
    const bool isGame = info.GetSource() && info.GetSource()->IsGame();
    return Lua::LoadChunk(L, code.GetData(), code.GetSize(), info.GetPath(), isGame);
}

void cv_lua_dofile(lua_State* L, const FileSystem::FileData& code, int nresults) {
    const FileSystem::FileInfo& info = code.GetInfo();
    const FileSystem::FileSource* source = info.GetSource();
    const bool isGame = source && source->IsGame();
    const std::string fullPath =
        source ? FileSystem::JoinPath(source->GetRoot(), info.GetPath()) : info.GetPath();
    Lua::DoChunk(L, code.GetData(), code.GetSize(), info.GetPath(), isGame, fullPath, nresults);
}

void cv_lua_dofile_path(lua_State* L, const std::string& path, int nresults) {
    RefCountedPtr<FileSystem::FileData> code = FileSystem::gameDataFiles.ReadFile(path);
    if (!code) {
        Log::InfoPrintf("could not read Lua file '%s'\n", path.c_str());
        // The caller counts on nresults values, so an unreadable file still leaves that many;
        // LUA_MULTRET (-1) leaves none.
        for (int i = 0; i < nresults; ++i)
            lua_pushnil(L);
        return;
    }
    cv_lua_dofile(L, *code, nresults);
}
