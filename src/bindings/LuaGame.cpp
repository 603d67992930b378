/*
 * Builds the scripts' "Game" object: control of the running game's views, camera and time, access
 * to the settings by section and key, and attributes such as player, system and time. Most
 * functions work on the global Cv::game. Where there is none, they raise an error, do nothing or
 * give nil, depending on the function. The settings functions report some errors by pushing them,
 * and Lua::RaisePushedError raises these after the function has returned. Register joins these
 * functions with those of LuaGameSaves into one object.
 */
#include "bindings/LuaGame.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaGameSaves.h"
#include "bindings/LuaSectorView.h"
#include "bindings/LuaSystemView.h"
#include "core/DateTime.h"
#include "galaxy/StarSystem.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "game/views/View.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "ship/Player.h"
#include "world/Space.h"

namespace {

// The position of a name is its Game::TimeAccel value, cast in both directions, so the order must
// follow that enum.
const char* const timeAccelNames[] = {"paused", "1x", "10x", "100x", "1000x", "10000x", "hyperspace"};
// The position of a name is the camera type number given to and read from GameFrontEnd.
const char* const camTypeNames[] = {"internal", "external", "sidereal", "flyby"};

// Index of a name in a table; -1 when it is not there.
template <size_t N>
int IndexOf(const char* const (&names)[N], const char* name) {
    // strcmp cannot take null, so tables with a null entry, like the one of the time acceleration
    // limits, must not be searched with this.
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], name) == 0)
            return int(i);
    return -1;
}

Game* CheckGameArg(lua_State* L) {
    // Takes nothing from the script's arguments; it checks that a game is running. luaL_error does
    // not return, so callers may use the result without a null test.
    if (!Cv::game)
        luaL_error(L, "Game is not started");
    return Cv::game;
}

int PushTimeAccel(lua_State* L, int index) {
    // Each value below TIMEACCEL_COUNT needs a name in timeAccelNames, so a new enum value must be
    // added there too.
    if (index < 0 || index >= Game::TIMEACCEL_COUNT)
        return luaL_error(L, "TimeAccel value of \"%d\" is outside of Game::TimeAccel enum", index);
    lua_pushstring(L, timeAccelNames[index]);
    return 1;
}

int l_game_end_game(lua_State*) {
    // The end is only requested here, not carried out. Without a game the call does nothing and
    // raises no error.
    if (Cv::game)
        Cv::Request(Cv::AppRequest::EndGame);
    return 0;
}

int l_game_switch_view(lua_State* L) {
    if (!Cv::game)
        return luaL_error(L, "can't switch view when no game is running");
    // The script can't choose the view here: a dead player gets the death view, and otherwise,
    // even without a player, it is the world view.
    GameFrontEnd::Get().SetViewByName(Cv::player && Cv::player->IsDead() ? "DeathView" : "WorldView");
    return 0;
}

int l_game_current_view(lua_State* L) {
    if (Cv::currentView)
        lua_pushstring(L, Cv::currentView->GetName().c_str());
    else
        lua_pushnil(L);
    return 1;
}

int l_game_set_view(lua_State* L) {
    if (!Cv::game)
        return luaL_error(L, "can't set view when no game is running");
    const char* name = luaL_checkstring(L, 1);
    static const char* const viewNames[] = {"SectorView", "SystemView",  "WorldView",
                                            "DeathView",  "StationView", "InfoView"};
    // SetViewByName is asked only for names in the list. A listed name that it turns down gives
    // the same error as an unknown one.
    if (IndexOf(viewNames, name) < 0 || !GameFrontEnd::Get().SetViewByName(name))
        return luaL_error(L, "Unknown view %s", name);
    return 0;
}

int l_game_set_world_cam_type(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const int type = IndexOf(camTypeNames, name);
    if (type < 0)
        return luaL_error(L, "Unknown world cam type %s", name);
    // Checked after the name, so an unknown camera type is reported as such even when no game is
    // running.
    CheckGameArg(L);
    GameFrontEnd::Get().SetWorldCamType(type);
    return 0;
}

int l_game_get_world_cam_type(lua_State* L) {
    CheckGameArg(L);
    const int type = GameFrontEnd::Get().WorldCamType();
    // A type outside 0 to 3 is reported as "internal" instead of reading past the table.
    lua_pushstring(L, camTypeNames[type >= 0 && type < 4 ? type : 0]);
    return 1;
}

// year, month, day, hour, minute, second of a game time.
void DateParts(double time, int parts[6]) {
    // The fraction is cut off toward zero, so 59.9 seconds counts as 59. GetTime still needs
    // somewhere to put the microseconds, which are then dropped.
    const Time::DateTime date = Time::DateTime::FromGameTime(std::trunc(time));
    int microsecond;
    date.GetDate(&parts[0], &parts[1], &parts[2]);
    date.GetTime(&parts[3], &parts[4], &parts[5], &microsecond);
}

int l_game_get_date_time(lua_State* L) {
    int parts[6];
    DateParts(CheckGameArg(L)->GetTime(), parts);
    // The results come in the order of the array: year, month, day, hour, minute, second.
    for (int part : parts)
        lua_pushinteger(L, part);
    return 6;
}

int l_game_get_parts_from_date_time(lua_State* L) {
    int parts[6];
    // The time is checked before it is converted, so nan or a time outside the calendar's range
    // becomes an argument error. This function needs no running game.
    DateParts(LuaFiniteArgs::CheckGameTime(L, 1, "time"), parts);
    // Pushed from the last part to the first, so the script receives second, minute, hour, day,
    // month, year, the reverse of GetDateTime.
    for (int i = 5; i >= 0; --i)
        lua_pushinteger(L, parts[i]);
    return 6;
}

int l_game_set_time_acceleration(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    Game* game = CheckGameArg(L);
    const int index = IndexOf(timeAccelNames, name);
    if (index < 0)
        return luaL_error(L, "Unknown time acceleration %s", name);
    // A missing second argument reads as false.
    game->RequestTimeAccel(Game::TimeAccel(index), lua_toboolean(L, 2));
    return 0;
}

int l_game_get_time_acceleration(lua_State* L) {
    return PushTimeAccel(L, CheckGameArg(L)->GetTimeAccel());
}

int l_game_get_requested_time_acceleration(lua_State* L) {
    return PushTimeAccel(L, CheckGameArg(L)->GetRequestedTimeAccel());
}

// Why the game runs slower than requested: nothing, or the limit's name and,
// for a body too close, the body's label, and true after it when the body
// is a cargo container (its label is the cargo's id).
int l_game_get_time_acceleration_limit(lua_State* L) {
    // Indexed by Game::TimeAccelLimit, so the order must follow that enum. The null in first place
    // stands for no limit, and the function then returns no result at all.
    static const char* const names[] = {nullptr, "SHIP_FIRING", "SHIP_NEARBY", "NEAR_BODY", "SPIN"};
    const Game* game = CheckGameArg(L);
    const char* name = names[int(game->GetTimeAccelLimit())];
    if (!name)
        return 0;
    lua_pushstring(L, name);
    if (game->GetTimeAccelLimit() != Game::TimeAccelLimit::NEAR_BODY)
        return 1;
    lua_pushstring(L, game->GetTimeAccelLimitBody().c_str());
    if (!game->IsTimeAccelLimitBodyCargo())
        return 2;
    lua_pushboolean(L, true);
    return 3;
}

int l_game_get_hyperspace_travelled_percentage(lua_State* L) {
    // The value is passed on as GetHyperspaceArrivalProbability gives it, without scaling.
    lua_pushnumber(L, CheckGameArg(L)->GetHyperspaceArrivalProbability());
    return 1;
}

int l_game_in_hyperspace(lua_State* L) {
    Game* game = CheckGameArg(L);
    // Either one is enough: the game's own hyperspace state or the flight state of the player's
    // ship, which is asked only when a player exists.
    lua_pushboolean(L, game->IsHyperspace() ||
                           (Cv::player && Cv::player->GetFlightState() == Ship::FlightState::HYPERSPACE));
    return 1;
}

// How the game began, "new", "loaded" or "kept" (the game in progress given
// back after a save loaded in its place was refused), while its start is
// delivered to the scripts; nil at any other time, so that a new game's
// set-up runs at a new game's start alone.
int l_game_get_start_kind(lua_State* L) {
    // Indexed by the game's origin, so the order must follow that enum.
    static const char* const kinds[] = {"new", "loaded", "kept"};
    if (!Cv::game || Cv::game->IsStartDelivered())
        lua_pushnil(L);
    else
        lua_pushstring(L, kinds[int(Cv::game->GetOrigin())]);
    return 1;
}

// Settings by [section,] key: the section is given when there is one more
// argument than the key (and value) need. Every argument is checked before
// anything that must be destroyed exists.
int ConfigGet(lua_State* L, char kind) {
    if (lua_gettop(L) < 1)
        return Lua::PushError(L, "GetConfig takes at least a key argument");
    // One argument is the key alone, while two are section and key. Without a section the unnamed
    // one is read, where the Engine module's settings live.
    const bool withSection = lua_gettop(L) > 1;
    const char* section = withSection ? luaL_checkstring(L, 1) : "";
    const char* key = luaL_checkstring(L, withSection ? 2 : 1);
    switch (kind) {
    case 'b':
        lua_pushboolean(L, Cv::config->Int(section, key, 0) != 0);
        break;
    case 'i':
        lua_pushinteger(L, Cv::config->Int(section, key, 0));
        break;
    case 'f':
        lua_pushnumber(L, Cv::config->Float(section, key, 0.0f));
        break;
    // Any kind other than b, i or f reads text; the table below uses s for it. The text is pushed
    // with its length, so it arrives whole.
    default: {
        const std::string value = Cv::config->String(section, key, "");
        lua_pushlstring(L, value.data(), value.size());
    }
    }
    return 1;
}

// Mods read the settings but don't change them: a value a mod stored would be
// saved with the next save of the settings and read by every later start.
int ConfigSet(LuaRights::Asker L, char kind) {
    // The rights come before the argument checks, so a mod gets this message whatever it passes.
    // The kind only completes the function's name in it, for example Game.SetConfigInt.
    if (!Lua::CallerIsGame(L)) {
        const char* name = kind == 'b' ? "Bool" : kind == 'i' ? "Int" : kind == 'f' ? "Float" : "String";
        return Lua::PushError(L, "Game.SetConfig%s: a mod may read the settings but not change them", name);
    }
    if (lua_gettop(L) < 2)
        return Lua::PushError(L, "SetConfig takes at least a key and a value argument");
    // ("key", 5) stores into the unnamed section, and ("section", "key", 5) into the named one.
    // The value is then argument 2 or 3.
    const bool withSection = lua_gettop(L) > 2;
    const char* section = withSection ? luaL_checkstring(L, 1) : "";
    const char* key = luaL_checkstring(L, withSection ? 2 : 1);
    const int value = withSection ? 3 : 2;
    switch (kind) {
    case 'b':
        Cv::config->SetInt(section, key, lua_toboolean(L, value) ? 1 : 0);
        break;
    case 'i': {
        // Read before the store is touched, so an argument error leaves the old value in place.
        // The float and string cases do the same.
        const int number = int(luaL_checkinteger(L, value));
        Cv::config->SetInt(section, key, number);
        break;
    }
    case 'f': {
        const float number = float(luaL_checknumber(L, value));
        Cv::config->SetFloat(section, key, number);
        break;
    }
    default: {
        const char* text = luaL_checkstring(L, value);
        Cv::config->SetString(section, key, text);
    }
    }
    return 0;
}

// Lua registers plain functions, so the template fixes the kind at compile time and gives each
// kind a function of its own. SetConfig does the same for the setters.
template <char K>
int GetConfig(lua_State* L) {
    return ConfigGet(L, K);
}
template <char K>
int SetConfig(LuaRights::Asker L) {
    return ConfigSet(L, K);
}

int l_game_attr_player(lua_State* L) {
    if (Cv::game && Cv::player)
        LuaObject<Body>::PushToLua(L, Cv::player);
    else
        lua_pushnil(L);
    return 1;
}

int l_game_attr_system(lua_State* L) {
    // Each step is tested before the next, so a missing game, space or star system ends in nil.
    StarSystem* system = Cv::game && Cv::game->GetSpace() ? Cv::game->GetSpace()->GetStarSystem() : nullptr;
    if (system)
        LuaObject<StarSystem>::PushToLua(L, system);
    else
        lua_pushnil(L);
    return 1;
}

int l_game_attr_sector_view(lua_State* L) {
    if (Cv::game)
        LuaSectorView::PushGameView(L);
    else
        lua_pushnil(L);
    return 1;
}

int l_game_attr_system_view(lua_State* L) {
    if (Cv::game)
        LuaSystemView::PushGameView(L);
    else
        lua_pushnil(L);
    return 1;
}

int l_game_attr_time(lua_State* L) {
    if (Cv::game)
        lua_pushnumber(L, Cv::game->GetTime());
    else
        lua_pushnil(L);
    return 1;
}

int l_game_attr_paused(lua_State* L) {
    // Without a game the answer is true, not nil as for the other attributes.
    lua_pushboolean(L, !Cv::game || Cv::game->IsPaused());
    return 1;
}

// The config setters are wrapped twice: RaisePushedError raises what ConfigSet pushed, and Asking
// around it supplies the Asker that the rights check needs.
const luaL_Reg stateFunctions[] = {
    {"EndGame", l_game_end_game},
    {"SwitchView", l_game_switch_view},
    {"CurrentView", l_game_current_view},
    {"SetView", l_game_set_view},
    {"SetWorldCamType", l_game_set_world_cam_type},
    {"GetWorldCamType", l_game_get_world_cam_type},
    {"GetDateTime", l_game_get_date_time},
    {"GetPartsFromDateTime", l_game_get_parts_from_date_time},
    {"SetTimeAcceleration", l_game_set_time_acceleration},
    {"GetTimeAcceleration", l_game_get_time_acceleration},
    {"GetRequestedTimeAcceleration", l_game_get_requested_time_acceleration},
    {"GetTimeAccelerationLimit", l_game_get_time_acceleration_limit},
    {"GetHyperspaceTravelledPercentage", l_game_get_hyperspace_travelled_percentage},
    {"InHyperspace", l_game_in_hyperspace},
    {"GetStartKind", l_game_get_start_kind},
    {"GetConfigBool", Lua::RaisePushedError<GetConfig<'b'>>},
    {"GetConfigInt", Lua::RaisePushedError<GetConfig<'i'>>},
    {"GetConfigFloat", Lua::RaisePushedError<GetConfig<'f'>>},
    {"GetConfigString", Lua::RaisePushedError<GetConfig<'s'>>},
    {"SetConfigBool", LuaRights::Asking<Lua::RaisePushedError<SetConfig<'b'>>>},
    {"SetConfigInt", LuaRights::Asking<Lua::RaisePushedError<SetConfig<'i'>>>},
    {"SetConfigFloat", LuaRights::Asking<Lua::RaisePushedError<SetConfig<'f'>>>},
    {"SetConfigString", LuaRights::Asking<Lua::RaisePushedError<SetConfig<'s'>>>},
    {nullptr, nullptr},
};

} // namespace

namespace LuaGame {

void Register(lua_State* L) {
    static const luaL_Reg attrs[] = {
        {"player", l_game_attr_player},
        {"system", l_game_attr_system},
        {"systemView", l_game_attr_system_view},
        {"sectorView", l_game_attr_sector_view},
        {"time", l_game_attr_time},
        {"paused", l_game_attr_paused},
        {nullptr, nullptr},
    };
    std::vector<luaL_Reg> methods;
    // Stops at the null name, so the end mark of each list is left out and a single one is added
    // after both.
    for (const luaL_Reg* f = LuaGameSaves::functions; f->name; ++f)
        methods.push_back(*f);
    for (const luaL_Reg* f = stateFunctions; f->name; ++f)
        methods.push_back(*f);
    methods.push_back({nullptr, nullptr});
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Game");
    LuaObjectBase::CreateObject(methods.data(), attrs, nullptr);
    // The functions of gameOnlyFunctions are added separately, into the methods table of the
    // finished object's metatable.
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "methods");
    LuaObjectBase::AddFunctions(L, LuaGameSaves::gameOnlyFunctions, true);
    // Removes the methods table and the metatable, so that the object is on top again. lua_rawset
    // needs it there, with the key below it and the import table at -3.
    lua_pop(L, 2);
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaGame
