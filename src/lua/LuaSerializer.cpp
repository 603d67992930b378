#include "lua/LuaSerializer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SavedBodies.h"
#include "core/SavedGameExceptions.h"
#include "lua/LuaModules.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaRun.h"

LuaSerializer* Cv::luaSerializer = nullptr;

namespace {

using Json = nlohmann::json;

// Deeper nesting than any script state needs; a crafted save must not be able
// to recurse until the C stack overflows. Saves refuse what loads would.
const int MAX_DEPTH = 200;

// A failure inside the recursion; turned into a Lua error once the C++ frames
// are unwound.
struct PickleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void PushRegistryTable(lua_State* L, const char* name) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, name);
}

std::string KeyText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t len = 0;
        const char* text = lua_tolstring(L, index, &len);
        return std::string(text, len);
    }
    case LUA_TNUMBER: {
        lua_pushvalue(L, index);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    default:
        return std::string("<") + luaL_typename(L, index) + ">";
    }
}

void Pickle(lua_State* L, int index, Json& out, const std::string& path, int depth);

// What a value no save holds is, for the refusal: an engine value's class, a
// coroutine, or its Lua type.
std::string KindText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TTHREAD)
        return "coroutine";
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        lua_pushliteral(L, "type");
        lua_rawget(L, -2);
        std::string type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        if (!type.empty())
            return type;
    }
    return luaL_typename(L, index);
}

// Writes the entries of the table at `table` under the identity of the value
// at `identityOf` (the table itself, a class instance whose Serialize made
// it, or the view it is seen through). The entries of a viewed table are
// taken as the view hands them out, so that the tables it shares are written
// as copies of their own, never as the tables the game's code keeps.
void PickleTable(lua_State* L, int identityOf, int table, Json& out, const std::string& path, int depth,
                 bool viewed) {
    const int64_t identity = int64_t(reinterpret_cast<intptr_t>(lua_topointer(L, identityOf)));
    if (!out.is_object())
        out = Json::object();
    out["ref"] = identity;
    PushRegistryTable(L, "CvSerializerTableRefs");
    lua_pushnumber(L, lua_Number(identity));
    lua_rawget(L, -2);
    const bool seen = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (seen) {
        lua_pop(L, 1);
        return;
    }
    lua_pushnumber(L, lua_Number(identity));
    lua_pushvalue(L, identityOf);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    Json entries = Json::array();
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const std::string entryPath = path + "." + KeyText(L, -2);
        const int keyIndex = lua_absindex(L, -2);
        lua_pushvalue(L, keyIndex);
        if (viewed)
            LuaRights::HandOut(L);
        lua_pushvalue(L, keyIndex + 1);
        if (viewed)
            LuaRights::HandOutEntry(L, table, keyIndex);
        Json key, entry;
        Pickle(L, -2, key, entryPath, depth + 1);
        Pickle(L, -1, entry, entryPath, depth + 1);
        entries.push_back(std::move(key));
        entries.push_back(std::move(entry));
        lua_pop(L, 3);
    }
    out["table"] = std::move(entries);
}

// Writes an engine value through its class's serializer; a handle of an
// engine object that is gone is written as nil, as it reads as gone.
void PickleUserdata(lua_State* L, int value, Json& out, const std::string& path) {
    LuaObjectBase* wrapper = LuaObjectBase::ToWrapper(L, value);
    if (wrapper && !wrapper->GetObject()) {
        out = nullptr;
        return;
    }
    lua_pushvalue(L, value);
    Json object = Json::object();
    const bool written = LuaObjectBase::SerializeComponent(L, object);
    lua_pop(L, 1);
    if (!written)
        throw SavedGameUnsavableValueException(path, KindText(L, value));
    out = std::move(object);
}

void Pickle(lua_State* L, int index, Json& out, const std::string& path, int depth) {
    if (!lua_checkstack(L, 20))
        throw PickleError("The Lua stack couldn't be extended (out of memory?)");
    if (depth > MAX_DEPTH)
        throw SavedGamePastBoundException(SavedGamePastBoundException::Bound::Nesting, MAX_DEPTH);
    const int given = lua_absindex(L, index);
    const int top = lua_gettop(L);
    int value = given;
    // A view is saved as what it shows: its table (a class instance with its
    // class), under the view's own identity, with the entries as the view
    // hands them out. It loads back as the script's own value, never as a
    // table the game's code keeps.
    const bool viewed = LuaRightsRecords::PushViewed(L, given);
    if (viewed)
        value = lua_gettop(L);

    if (lua_getmetatable(L, value)) {
        lua_getfield(L, -1, "class");
        if (!lua_isnil(L, -1)) {
            const std::string className = KeyText(L, -1);
            PushRegistryTable(L, "CvSerializerClasses");
            lua_getfield(L, -1, className.c_str());
            if (lua_isnil(L, -1))
                throw PickleError("Class '" + className + "' not registered for serialization\n");
            lua_getfield(L, -1, "Serialize");
            if (lua_isnil(L, -1))
                throw PickleError("No Serialize method found for class '" + className + "'\n");
            // A view goes to Serialize as it is: the class may be a mod's.
            lua_pushvalue(L, given);
            cv_lua_checked_call(L, 1, 1);
            if (lua_isnil(L, -1)) {
                // Nothing to store: write nil, which loads back as nil.
                out = nullptr;
                lua_settop(L, top);
                return;
            }
            if (!out.is_object())
                out = Json::object();
            out["lua_class"] = className;
            value = lua_gettop(L);
        }
    }

    switch (lua_type(L, value)) {
    case LUA_TNIL:
        out = nullptr;
        break;
    case LUA_TBOOLEAN:
        out = bool(lua_toboolean(L, value));
        break;
    case LUA_TNUMBER:
        out = double(lua_tonumber(L, value));
        break;
    case LUA_TSTRING: {
        size_t len = 0;
        const char* text = lua_tolstring(L, value, &len);
        out = std::string(text, len);
        break;
    }
    case LUA_TTABLE:
        PickleTable(L, given, value, out, path, depth, viewed);
        break;
    case LUA_TUSERDATA:
        // A Serialize method may answer a view.
        if (LuaRightsRecords::PushViewed(L, value))
            PickleTable(L, value, lua_gettop(L), out, path, depth, true);
        else
            PickleUserdata(L, value, out, path);
        break;
    default:
        // Functions, coroutines and light userdata: the save is refused
        // rather than written without them.
        throw SavedGameUnsavableValueException(path, KindText(L, value));
    }
    lua_settop(L, top);
}

// Refuses the scripts' saved state, naming the check's place in the source.
[[noreturn]] void Corrupt(std::string detail = {},
                          std::source_location where = std::source_location::current()) {
    throw SavedGameCorruptException(std::move(detail), where);
}

// A table's saved identity number. It keys the load's identity table, where
// NaN would raise a raw Lua error through the loader.
lua_Number Identity(const Json& in) {
    const auto ref = in.find("ref");
    if (ref == in.end() || !ref->is_number())
        Corrupt("a table of the scripts' state has no number \"ref\" to know it by");
    const lua_Number identity = ref->get<lua_Number>();
    if (identity != identity)
        Corrupt("a table of the scripts' state has the identity \"ref\" NaN");
    return identity;
}

// Longer than any class name of the game's scripts.
const size_t MAX_CLASS_NAME = 64;

// Requires the module of a class the game's own scripts define, a file of
// the class's name among their libraries, so that a save's value of it
// gets its class whoever required the class first, or if none did. The
// name comes from the save: only a plain name is looked up, and only among
// the game's own files, so that a save runs none of a mod's nor any other.
void RequireGameClass(lua_State* L, const std::string& name) {
    const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (name.empty() || name.size() > MAX_CLASS_NAME || !std::all_of(name.begin(), name.end(), plain))
        return;
    try {
        const FileSystem::FileInfo file = FileSystem::gameDataFiles.Lookup("libs/" + name + ".lua");
        if (!file.IsFile() || !file.GetSource() || !file.GetSource()->IsGame())
            return;
    } catch (const std::invalid_argument&) {
        return;
    }
    LuaModules::Require(L, "libs." + name);
    lua_pop(L, 1);
}

void Unpickle(lua_State* L, const Json& in, int depth) {
    if (!lua_checkstack(L, 20))
        throw PickleError("The Lua stack couldn't be extended (not enough memory?)");
    if (depth > MAX_DEPTH)
        Corrupt("the scripts' state nests deeper than " + std::to_string(MAX_DEPTH) + " levels");
    switch (in.type()) {
    case Json::value_t::null:
        lua_pushnil(L);
        return;
    case Json::value_t::boolean:
        lua_pushboolean(L, in.get<bool>());
        return;
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        lua_pushnumber(L, in.get<double>());
        return;
    case Json::value_t::string: {
        const std::string& text = in.get_ref<const std::string&>();
        lua_pushlstring(L, text.data(), text.size());
        return;
    }
    case Json::value_t::object:
        break;
    default:
        Corrupt();
    }

    if (in.contains("userdata")) {
        if (!LuaObjectBase::DeserializeComponent(L, in["userdata"]))
            Corrupt();
        return;
    }
    if (in.contains("cpp_class")) {
        if (!LuaObjectBase::DeserializeComponent(L, in))
            Corrupt();
        return;
    }
    const lua_Number identity = Identity(in);
    const bool full = in.contains("table");

    if (full) {
        const Json& entries = in["table"];
        if (!entries.is_array() || entries.size() % 2 != 0)
            Corrupt();
        lua_newtable(L);
        const int table = lua_gettop(L);
        PushRegistryTable(L, "CvSerializerTableRefs");
        lua_pushnumber(L, identity);
        lua_pushvalue(L, table);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        for (size_t i = 0; i < entries.size(); i += 2) {
            Unpickle(L, entries[i], depth + 1);
            Unpickle(L, entries[i + 1], depth + 1);
            if (Lua::IsTableKey(L, -2))
                lua_rawset(L, table);
            else
                lua_pop(L, 2);
        }
    } else {
        PushRegistryTable(L, "CvSerializerTableRefs");
        lua_pushnumber(L, identity);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_isnil(L, -1))
            Corrupt();
    }

    if (in.contains("lua_class")) {
        if (!in["lua_class"].is_string())
            Corrupt();
        if (!full)
            return;
        const std::string className = in["lua_class"].get<std::string>();
        PushRegistryTable(L, "CvSerializerClasses");
        lua_getfield(L, -1, className.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            RequireGameClass(L, className);
            lua_getfield(L, -1, className.c_str());
        }
        lua_remove(L, -2);
        // A class that no script registers, not even once its module is
        // required, would load as a table without its methods.
        if (lua_isnil(L, -1)) {
            Log::Warning("Saved game holds a value of the script class '{}', which no script registers",
                         className);
            Corrupt();
        }
        lua_getfield(L, -1, "Unserialize");
        lua_remove(L, -2);
        if (lua_isnil(L, -1))
            throw PickleError("No Unserialize method found for class '" + className + "'\n");
        lua_insert(L, -2);
        cv_lua_checked_call(L, 1, 1);
        // A class may answer nil for saved data it makes nothing of.
        if (lua_isnil(L, -1)) {
            Log::Warning("The Unserialize method for class '{}' didn't return a value", className);
            Corrupt();
        }
        PushRegistryTable(L, "CvSerializerTableRefs");
        lua_pushnumber(L, identity);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

// Runs a load step; a malformed document of any kind is a corrupt save.
template <typename F>
void Loading(lua_State* L, F&& step) {
    const int top = lua_gettop(L);
    try {
        step();
    } catch (const Json::exception& e) {
        lua_settop(L, top);
        Corrupt(e.what());
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

} // namespace

void LuaSerializer::pickle(lua_State* L, int index, Json& out, const std::string& path) {
    const int top = lua_gettop(L);
    try {
        Pickle(L, index, out, path, 0);
        return;
    } catch (const PickleError& e) {
        lua_settop(L, top);
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    lua_error(L);
}

void LuaSerializer::unpickle(lua_State* L, const Json& value) {
    const int top = lua_gettop(L);
    try {
        Unpickle(L, value, 0);
        return;
    } catch (const PickleError& e) {
        lua_settop(L, top);
        lua_pushstring(L, e.what());
    } catch (const Json::exception& e) {
        lua_settop(L, top);
        throw SavedGameCorruptException(e.what());
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    lua_error(L);
}

void LuaSerializer::InitTableRefs() {
    lua_State* L = Lua::manager->GetLuaState();
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, "CvSerializer");
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "CvSerializerTableRefs");
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "CvLuaRefLoadTable");
}

void LuaSerializer::UninitTableRefs() {
    lua_State* L = Lua::manager->GetLuaState();
    for (const char* name : {"CvSerializer", "CvSerializerTableRefs", "CvLuaRefLoadTable"}) {
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, name);
    }
}

void LuaSerializer::SavePersistentObjects(Json& save) {
    lua_State* L = Lua::manager->GetLuaState();
    Json objects = Json::array();
    PushRegistryTable(L, "CvSerializerPersistent");
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        Json object = Json::object();
        const std::string id = KeyText(L, -2);
        object["persistId"] = id;
        pickle(L, -1, object, id);
        objects.push_back(std::move(object));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    save["lua_persistent_json"] = std::move(objects);
}

void LuaSerializer::LoadPersistentObjects(const Json& save) {
    if (!save.is_object() || !save.contains("lua_persistent_json"))
        return;
    lua_State* L = Lua::manager->GetLuaState();
    Loading(L, [&] {
        PushRegistryTable(L, "CvSerializerTableRefs");
        PushRegistryTable(L, "CvSerializerPersistent");
        const int refs = lua_gettop(L) - 1;
        const int persistent = lua_gettop(L);
        for (const Json& entry : save["lua_persistent_json"]) {
            const std::string id = entry.at("persistId").get<std::string>();
            const lua_Number identity = Identity(entry);
            unpickle(L, entry);
            lua_getfield(L, persistent, id.c_str());
            if (!lua_isnil(L, -1)) {
                lua_remove(L, -2);
            } else {
                lua_pop(L, 1);
                Log::Warning("Restoring missing persistent object '{}' from savefile", id);
                lua_pushvalue(L, -1);
                lua_setfield(L, persistent, id.c_str());
            }
            lua_pushnumber(L, identity);
            lua_insert(L, -2);
            lua_rawset(L, refs);
        }
        lua_pop(L, 2);
    });
}

namespace {

// Writes the script components of a body (its object's user value table,
// but for the properties) in the order of their names; false when the body
// has no object.
bool SaveBodyComponents(lua_State* L, LuaWrappable* body, Json& out) {
    if (!LuaObjectBase::PushComponentTable(L, body))
        return false;
    std::vector<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t len = 0;
            const char* key = lua_tolstring(L, -2, &len);
            if (std::string_view(key, len) != "__properties")
                keys.emplace_back(key, len);
        }
        lua_pop(L, 1);
    }
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        LuaSerializer::pickle(L, -1, out[key], "BodyComponent." + key);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return true;
}

// Restores the script components of a body; false when it has no object.
bool LoadBodyComponents(lua_State* L, LuaWrappable* body, const Json& in) {
    if (!LuaObjectBase::PushComponentTable(L, body))
        return false;
    if (in.is_object()) {
        for (const auto& [key, value] : in.items()) {
            lua_pushlstring(L, key.data(), key.size());
            LuaSerializer::unpickle(L, value);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    return true;
}

} // namespace

void LuaSerializer::SaveComponents(SavedBodies& bodies, const BodyByIndex& bodyByIndex) {
    lua_State* L = Lua::manager->GetLuaState();
    for (size_t i = 0; i < bodies.Count(); ++i) {
        LuaWrappable* body = bodyByIndex(i + 1);
        Json components = Json::object();
        if (body && SaveBodyComponents(L, body, components) && !components.empty())
            bodies.AddComponents(i, std::move(components));
    }
}

void LuaSerializer::LoadComponents(const Json& save, const BodyByIndex& bodyByIndex,
                                   const PushBody& pushBody) {
    if (!save.is_object() || !save.contains("space") || !save["space"].is_object() ||
        !save["space"].contains("bodies") || !save["space"]["bodies"].is_array())
        return;
    lua_State* L = Lua::manager->GetLuaState();
    const Json& bodies = save["space"]["bodies"];
    Loading(L, [&] {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Json& entry = bodies[i];
            if (!entry.is_object() || !entry.contains("lua_components"))
                continue;
            const Json& components = entry["lua_components"];
            if (!components.is_object() || components.empty())
                continue;
            LuaWrappable* body = bodyByIndex(i + 1);
            if (!body)
                Corrupt();
            pushBody(i + 1);
            lua_pop(L, 1);
            LoadBodyComponents(L, body, components);
        }
    });
}

void LuaSerializer::SaveModules(Json& save) {
    lua_State* L = Lua::manager->GetLuaState();
    lua_newtable(L);
    const int modules = lua_gettop(L);
    PushRegistryTable(L, "CvSerializerCallbacks");
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pushvalue(L, -2);
        lua_rawgeti(L, -2, 1);
        cv_lua_checked_call(L, 0, 1);
        lua_rawset(L, modules);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    pickle(L, modules, save["lua_modules_json"], "");
    lua_pop(L, 1);
}

void LuaSerializer::LoadModules(const Json& save) {
    if (!save.is_object() || !save.contains("lua_modules_json") || !save["lua_modules_json"].is_object())
        Corrupt();
    lua_State* L = Lua::manager->GetLuaState();
    Loading(L, [&] {
        unpickle(L, save["lua_modules_json"]);
        if (!lua_istable(L, -1))
            Corrupt();
        const int modules = lua_gettop(L);
        PushRegistryTable(L, "CvSerializerCallbacks");
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_rawgeti(L, -1, 2);
            lua_pushvalue(L, -3);
            lua_rawget(L, modules);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
            }
            cv_lua_checked_call(L, 1, 0);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
    });
}
