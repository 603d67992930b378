#pragma once

#include <functional>
#include <string>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "core/DeleteEmitter.h"
#include "core/SavedGameCorruptException.h"

class SavedBodies;

// Writes the scripts' state into a save document and restores it: Lua values
// become JSON values, tables keep their identity across the whole save, script
// classes save through their own methods and engine values through the
// object model's serializers.
class LuaSerializer : public DeleteEmitter {
public:
    // The body with a save index (1-based), or null; provided by the world.
    using BodyByIndex = std::function<LuaWrappable*(size_t index)>;
    // Makes sure the body with a save index has a Lua object.
    using PushBody = std::function<void(size_t index)>;

    static void Register();

    // A save or a load is one bracket InitTableRefs ... UninitTableRefs.
    void InitTableRefs();
    void UninitTableRefs();

    void SavePersistentObjects(nlohmann::json& save);
    // Adds each listed body's script components to its record; the body at
    // list position i has save index i + 1.
    void SaveComponents(SavedBodies& bodies, const BodyByIndex& bodyByIndex);
    void SaveModules(nlohmann::json& save);
    void LoadPersistentObjects(const nlohmann::json& save);
    void LoadComponents(const nlohmann::json& save, const BodyByIndex& bodyByIndex, const PushBody& pushBody);
    void LoadModules(const nlohmann::json& save);

    // Writes the value at index into out; the stack is left as it was.
    // Tables nested deeper than a load takes throw
    // SavedGamePastBoundException; other faults raise Lua errors.
    static void pickle(lua_State* L, int index, nlohmann::json& out, const std::string& path);
    // Pushes the value rebuilt from a pickled form; a malformed form throws
    // SavedGameCorruptException.
    static void unpickle(lua_State* L, const nlohmann::json& value);
};

namespace Cv {
extern LuaSerializer* luaSerializer;
}
