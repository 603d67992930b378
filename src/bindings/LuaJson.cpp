/*
 * Gives scripts two loaders that read a JSON document and return it as Lua values. Each takes its
 * name argument, lets a Push function load and convert the document, and passes the outcome to
 * Result, which returns the value or raises the error. The outcome travels as an enum because a
 * Lua error can jump out without running destructors, so the document must be destroyed before one
 * is raised.
 */
#include "bindings/LuaJson.h"

#include <stdexcept>
#include <string>

#include "bindings/LuaJsonValue.h"
#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "game/SaveGameManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"

namespace {

enum class Loaded { Pushed, Failed, TooDeep };

// Pushes the document when it loaded; every C++ object is gone again before
// the caller raises an error.
Loaded PushDocument(lua_State* L, const nlohmann::json& document) {
    // Null stands for a failed load, so a document that is just null is refused as well.
    if (document.is_null())
        return Loaded::Failed;
    // LuaPush makes the same check, but it would raise its error while the document is still alive
    // in the caller.
    if (JsonNestsDeeperThan(document, maxLuaJsonDepth))
        return Loaded::TooDeep;
    LuaPush(L, document);
    return Loaded::Pushed;
}

Loaded PushDataFile(lua_State* L, const char* path) {
    try {
        return PushDocument(L, JsonUtils::LoadJsonDataFile(path));
    } catch (const std::invalid_argument&) {
        return Loaded::Failed;
    }
}

// Only plain names inside "savefiles": nothing that leaves the folder.
Loaded PushSaveFile(lua_State* L, const char* name) {
    if (!FileSystem::IsValidFileName(name))
        return Loaded::Failed;
    return PushDocument(L, SaveGameManager::LoadGameToJson(name));
}

// The path points into the Lua string at argument 1, which is still on the stack, so it can be
// used in the message.
int Result(lua_State* L, Loaded loaded, const char* path) {
    switch (loaded) {
    case Loaded::Pushed:
        return 1;
    case Loaded::TooDeep:
        return luaL_error(L, "Error loading JSON file %s: nested more than %d levels deep.", path,
                          maxLuaJsonDepth);
    case Loaded::Failed:
        break;
    }
    return luaL_error(L, "Error loading JSON file %s.", path);
}

int l_load_json(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    return Result(L, PushDataFile(L, path), path);
}

int l_load_save_file(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    return Result(L, PushSaveFile(L, name), name);
}

} // namespace

namespace LuaJson {

void Register(lua_State* L) {
    static const luaL_Reg methods[] = {
        {"LoadJson", l_load_json},
        {"LoadSaveFile", l_load_save_file},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Json");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr);
    // Needs the import table, the key and the new object on the stack in that order.
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaJson
