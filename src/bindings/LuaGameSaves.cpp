// The save functions of the module "Game": starting, loading, saving,
// listing and summarising saved games.

#include <set>
#include <stdexcept>
#include <string>

#include "bindings/LuaGameSaves.h"
#include "bindings/LuaSaveStats.h"
#include "core/FileSystem.h"
#include "core/FormatString.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "core/SavedGameExceptions.h"
#include "galaxy/SystemPath.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveGameManager.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

namespace {

// The save name at the index, whole: a NUL in it stays, so that the name is
// refused rather than cut short there.
std::string SaveName(lua_State* L, int index) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);
    return std::string(name, length);
}

int StartNewGame(lua_State* L) {
    if (Cv::game)
        return Lua::PushError(L, "can't start a new game while a game is already running");
    const SystemPath path = *LuaObject<SystemPath>::CheckFromLua(L, 1);
    const double time = luaL_checknumber(L, 2);
    const std::string shipType = luaL_checkstring(L, 3);
    try {
        GameFrontEnd::Get().StartGame(new Game(path, time, shipType));
    } catch (const InvalidGameStartLocation& e) {
        return Lua::PushError(L, "%s", e.what());
    } catch (const std::invalid_argument& e) {
        return Lua::PushError(L, "%s", e.what());
    }
    return 0;
}

int LoadGame(lua_State* L) {
    if (Cv::game)
        return Lua::PushError(L, "can't load a game while a game is already running");
    const std::string name = SaveName(L, 1);
    try {
        GameFrontEnd::Get().StartGame(
            SaveGameManager::LoadGame(name, [](Job* job) { Lua::manager->ScheduleJob(job); }));
    } catch (...) {
        return Lua::PushError(L, "%s", SaveGameManager::LoadRefusal(name).c_str());
    }
    return 0;
}

// Called while the refusal to keep the running game is handled: pushes the
// switch's refusal, which says why the game could not be kept.
int PushCantKeep(lua_State* L) {
    const std::string text =
        FormatString(Lang::GAME_SWITCH_CANT_KEEP, "reason", SaveGameManager::SaveRefusal());
    return Lua::PushError(L, "%s", text.c_str());
}

// Loads a save in place of the running game once the frame is over. The
// file is read now: one that can't be read or decoded is refused at once
// and the game goes on untouched. A save refused as its game is built leaves
// the running game in play too (see GameFrontEnd::SwitchGame); a running
// game that could not be given back so (one that can't be saved as it
// stands) refuses the switch at once, telling why.
int SwitchToSave(lua_State* L) {
    const char* const noGame = "can't switch to a save while no game is running";
    if (!Cv::game)
        return Lua::PushError(L, "%s", noGame);
    const std::string name = SaveName(L, 1);
    nlohmann::json document;
    try {
        document = SaveGameManager::ReadGame(name);
    } catch (...) {
        return Lua::PushError(L, "%s", SaveGameManager::LoadRefusal(name).c_str());
    }
    try {
        if (!GameFrontEnd::Get().SwitchGame(name, std::move(document)))
            return Lua::PushError(L, "%s", noGame);
    } catch (const CannotSaveCurrentGameState&) {
        return PushCantKeep(L);
    } catch (const SavedGameUnloadableException&) {
        return PushCantKeep(L);
    }
    return 0;
}

// The saves mods wrote in this run, which they may write again.
std::set<std::string> s_modsSaves;

int SaveGame(LuaRights::Asker L) {
    if (!Cv::game)
        return Lua::PushError(L, "can't save when no game is running");
    const std::string name = SaveName(L, 1);
    // A mod saves games of new names, and again those it saved in this run:
    // the player's saves are theirs to keep.
    const bool mods = !Lua::CallerIsTrusted(L);
    if (mods && !s_modsSaves.contains(name) && SaveGameManager::CanLoadGame(name)) {
        Log::Warning("A mod was refused saving over the save '{}'", name);
        return Lua::PushError(L, "a mod can't save over the save '%s'", name.c_str());
    }
    std::string path;
    try {
        path = FileSystem::JoinPathBelow(SaveGameManager::GetSaveDirectory(), name);
        SaveGameManager::SaveGame(name, Cv::game);
    } catch (const CannotSaveCurrentGameState&) {
        return Lua::PushError(L, "%s", SaveGameManager::SaveRefusal().c_str());
    } catch (const SavedGameUnloadableException&) {
        return Lua::PushError(L, "%s", SaveGameManager::SaveRefusal().c_str());
    } catch (const CouldNotWriteToFileException&) {
        return Lua::PushError(L, "%s", Lang::GAME_SAVE_CANNOT_WRITE);
    } catch (const std::invalid_argument&) {
        return Lua::PushError(L, "%s", Lang::GAME_SAVE_INVALID_NAME);
    } catch (const CouldNotOpenFileException&) {
        const std::string text = SaveGameManager::CouldNotOpenMessage(path);
        lua_pushlstring(L, text.data(), text.size());
        return -1;
    }
    if (mods)
        s_modsSaves.insert(name);
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

// Why no game can be saved, as the player is told; nil when games can be.
int SaveFolderProblem(lua_State* L) {
    const std::string text = SaveGameManager::FolderProblemMessage();
    if (text.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int l_game_can_load_game(lua_State* L) {
    lua_pushboolean(L, SaveGameManager::CanLoadGame(SaveName(L, 1)));
    return 1;
}

int l_game_delete_save(lua_State* L) {
    lua_pushboolean(L, SaveGameManager::DeleteSave(SaveName(L, 1)));
    return 1;
}

int ListSaves(lua_State* L) {
    const std::vector<FileSystem::FileInfo> saves = SaveGameManager::ListSaves();
    lua_createtable(L, int(saves.size()), 0);
    int index = 0;
    for (const FileSystem::FileInfo& save : saves) {
        lua_createtable(L, 0, 2);
        const std::string name = save.GetName();
        lua_pushlstring(L, name.data(), name.size());
        lua_setfield(L, -2, "name");
        LuaGameSaves::PushDateTime(L, save.GetModificationTime());
        lua_setfield(L, -2, "mtime");
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int l_game_current_save_version(lua_State* L) {
    lua_pushinteger(L, SaveGameManager::CurrentSaveVersion());
    return 1;
}

} // namespace

namespace LuaGameSaves {

void PushDateTime(lua_State* L, const Time::DateTime& time) {
    int year, month, day, hour, minute, second, microsecond;
    time.GetDate(&year, &month, &day);
    time.GetTime(&hour, &minute, &second, &microsecond);
    lua_createtable(L, 0, 7);
    const std::pair<const char*, int> parts[] = {{"year", year}, {"month", month},   {"day", day},
                                                 {"hour", hour}, {"minute", minute}, {"second", second}};
    for (const auto& [key, value] : parts) {
        lua_pushstring(L, key);
        lua_pushinteger(L, value);
        lua_rawset(L, -3);
    }
    // To the microsecond: saves written within one second still sort newest
    // first.
    lua_pushstring(L, "timestamp");
    lua_pushnumber(L, time.ToGameTime() + microsecond * 1e-6);
    lua_rawset(L, -3);
}

const luaL_Reg functions[] = {
    {"StartGame", Lua::RaisePushedError<StartNewGame>},
    {"LoadGame", Lua::RaisePushedError<LoadGame>},
    {"SwitchToSave", Lua::RaisePushedError<SwitchToSave>},
    {"CanLoadGame", l_game_can_load_game},
    {"SaveGame", LuaRights::Asking<Lua::RaisePushedError<SaveGame>>},
    {"SaveFolderProblem", SaveFolderProblem},
    {"ListSaves", ListSaves},
    {"SaveGameStats", LuaSaveStats::SaveGameStats},
    {"CurrentSaveVersion", l_game_current_save_version},
    {nullptr, nullptr},
};

const luaL_Reg trustedFunctions[] = {
    {"DeleteSave", l_game_delete_save},
    {nullptr, nullptr},
};

} // namespace LuaGameSaves
