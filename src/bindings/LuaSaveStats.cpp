#include "bindings/LuaSaveStats.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/SavedGameCorruptException.h"
#include "game/SaveGameManager.h"
#include "game/SaveSummary.h"
#include "game/SaveSummaryReader.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaRun.h"

namespace {

using Json = nlohmann::json;

// What a save without a summary ("game_info") still tells: the player's
// frame and ship, read besides the summary's parts.
const Json& PlayerParts() {
    static const Json parts = [] {
        Json body = Json::object();
        body["body"] = {{"label", true}, {"index_for_frame", true}};
        body["model_body"] = {{"model_name", true}};
        Json all = SaveSummary::Parts();
        all["player"] = true;
        all["space"] = Json::object({{"bodies", Json::array({body})}});
        return all;
    }();
    return parts;
}

// Worker thread: the parts FillStats reads; a second reading for a save
// whose summary is no object.
Json ReadSummary(const std::string& name) {
    Json parts = SaveGameManager::LoadGameParts(name, SaveSummary::Parts());
    if (parts.is_object()) {
        const auto info = parts.find("game_info");
        if (info != parts.end() && !info->is_object())
            parts = SaveGameManager::LoadGameParts(name, PlayerParts());
    }
    return parts;
}

void PushText(lua_State* L, const char* key, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, key);
}

void PushText(lua_State* L, const char* key, const std::optional<std::string>& text) {
    if (text)
        PushText(L, key, *text);
}

// The summary of a save, or what a save without one still tells; a failed
// reading ends the filling. Compatible as the list judges a save, by the
// readers its load refuses saves by (SaveSummary).
void FillStats(lua_State* L, const Json& document) {
    try {
        lua_pushnumber(L, SaveSummary::Time(document));
        lua_setfield(L, -2, "time");
        if (document.at("game_info").is_object()) {
            const SaveSummary::Info info = SaveSummary::ReadInfo(document);
            PushText(L, "system", info.system);
            PushText(L, "ship", info.ship);
            PushText(L, "flight_state", info.flightState);
            lua_pushnumber(L, info.credits);
            lua_setfield(L, -2, "credits");
            PushText(L, "docked_at", info.dockedAt);
            PushText(L, "shipHull", info.shipHull);
            PushText(L, "shipName", info.shipName);
            PushText(L, "character", info.character);
            if (info.duration) {
                lua_pushnumber(L, *info.duration);
                lua_setfield(L, -2, "duration");
            }
        } else {
            const Json& bodies = document.at("space").at("bodies");
            const Json& player = bodies.at(document.at("player").get<size_t>() - 1);
            const size_t frameBody = player.at("body").at("index_for_frame").get<size_t>();
            PushText(L, "frame", bodies.at(frameBody - 1).at("body").at("label").get<std::string>());
            PushText(L, "ship", player.at("model_body").at("model_name").get<std::string>());
        }
    } catch (const Json::exception&) {
    } catch (const SavedGameCorruptException&) {
    }
    lua_pushboolean(L, SaveSummary::Compatible(document));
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
    LuaEvent::Queue("onSaveGameStats", LuaEvent::TableAt{lua_gettop(L)});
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
