#include "bindings/LuaSaveStats.h"

#include <string>

#include <nlohmann/json.hpp>

#include "game/SaveGameManager.h"
#include "game/SaveSummaryReader.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaRun.h"

namespace {

using Json = nlohmann::json;

// What FillStats reads of a save with a summary ("game_info"), and of one
// without, which still tells the player's frame and ship: the only parts of
// a save its summary reading builds.
const Json& SummaryParts() {
    static const Json parts = {
        {"time", true},
        {"version", true},
        {"game_info",
         {{"system", true},
          {"ship", true},
          {"flight_state", true},
          {"credits", true},
          {"docked_at", true},
          {"shipHull", true},
          {"shipName", true},
          {"character", true},
          {"duration", true}}},
    };
    return parts;
}

const Json& PlayerParts() {
    static const Json parts = [] {
        Json body = Json::object();
        body["body"] = {{"label", true}, {"index_for_frame", true}};
        body["model_body"] = {{"model_name", true}};
        Json all = SummaryParts();
        all["player"] = true;
        all["space"] = Json::object({{"bodies", Json::array({body})}});
        return all;
    }();
    return parts;
}

// Worker thread: the parts FillStats reads; a second reading for a save
// whose summary is no object.
Json ReadSummary(const std::string& name) {
    Json parts = SaveGameManager::LoadGameParts(name, SummaryParts());
    if (parts.is_object()) {
        const auto info = parts.find("game_info");
        if (info != parts.end() && !info->is_object())
            parts = SaveGameManager::LoadGameParts(name, PlayerParts());
    }
    return parts;
}

// The summary of a save, or what a save without one still tells; a failed
// lookup ends the filling with compatible = false.
void FillStats(lua_State* L, const Json& document) {
    try {
        lua_pushnumber(L, document.at("time").get<double>());
        lua_setfield(L, -2, "time");
        const Json& info = document.at("game_info");
        if (info.is_object()) {
            for (const char* key : {"system", "ship", "flight_state"}) {
                lua_pushstring(L, info.at(key).get<std::string>().c_str());
                lua_setfield(L, -2, key);
            }
            const Json& credits = info.at("credits");
            if (!credits.is_number() && !credits.is_boolean())
                throw Json::type_error::create(302, "credits", nullptr);
            lua_pushnumber(L,
                           float(credits.is_boolean() ? double(credits.get<bool>()) : credits.get<double>()));
            lua_setfield(L, -2, "credits");
            for (const char* key : {"docked_at", "shipHull", "shipName", "character"})
                if (info.contains(key)) {
                    lua_pushstring(L, info.at(key).get<std::string>().c_str());
                    lua_setfield(L, -2, key);
                }
            if (info.contains("duration")) {
                lua_pushnumber(L, info.at("duration").get<double>());
                lua_setfield(L, -2, "duration");
            }
        } else {
            const Json& bodies = document.at("space").at("bodies");
            const Json& player = bodies.at(document.at("player").get<size_t>() - 1);
            const size_t frameBody = player.at("body").at("index_for_frame").get<size_t>();
            lua_pushstring(L, bodies.at(frameBody - 1).at("body").at("label").get<std::string>().c_str());
            lua_setfield(L, -2, "frame");
            lua_pushstring(L, player.at("model_body").at("model_name").get<std::string>().c_str());
            lua_setfield(L, -2, "ship");
        }
        lua_pushboolean(L, document.at("version") == SaveGameManager::CurrentSaveVersion());
    } catch (const Json::exception&) {
        lua_pushboolean(L, 0);
    }
    lua_setfield(L, -2, "compatible");
}

void OnSaveGameStats(const std::string& name, const Json& document) {
    if (!Lua::manager)
        return;
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    lua_newtable(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, -2, "filename");
    FillStats(L, document);
    LuaRef& queue = LuaEvent::GetEventQueue();
    if (queue.IsValid()) {
        LuaEvent::Detail::BeginRecord(L, "onSaveGameStats");
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, 1);
        LuaEvent::Detail::EndRecord(L, queue, 1);
    }
    lua_settop(L, top);
    LuaEvent::Emit();
}

// The registry's key of the state's reader, held by a userdata whose
// finaliser deletes it with the state.
const char readerKey = 0;

int DeleteReader(lua_State* L) {
    auto* reader = static_cast<SaveSummaryReader**>(lua_touserdata(L, 1));
    delete *reader;
    *reader = nullptr;
    return 0;
}

// The state's reader, made at its first use; raises a Lua error without the
// program's worker threads.
SaveSummaryReader& Reader(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &readerKey);
    auto* held = static_cast<SaveSummaryReader**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (held && *held)
        return **held;
    TaskGraph* graph = SaveGameManager::GetTaskGraph();
    if (!graph)
        luaL_error(L, "the summaries of saves are read by worker threads, and none run");
    held = static_cast<SaveSummaryReader**>(lua_newuserdata(L, sizeof(SaveSummaryReader*)));
    *held = nullptr;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, DeleteReader);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &readerKey);
    *held = new SaveSummaryReader(
        *graph, [](Job* job) { Lua::manager->ScheduleJob(job); }, ReadSummary, OnSaveGameStats);
    return **held;
}

} // namespace

namespace LuaSaveStats {

int SaveGameStats(lua_State* L) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    Reader(L).Ask(std::string(name, length));
    return 0;
}

} // namespace LuaSaveStats
