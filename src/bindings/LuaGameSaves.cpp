// The save functions of the module "Game": starting, loading, saving,
// listing and summarising saved games.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include <fmt/format.h>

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

// A save file as it lies on disk: every write of a save makes a new file
// (written aside, then renamed), so a save the game or the player wrote after
// a mod's is another file, whatever its name.
struct SaveFileMark {
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
    bool operator==(const SaveFileMark& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && size == other.size;
    }
};

std::optional<SaveFileMark> MarkOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return SaveFileMark{st.st_ino, st.st_mtim, st.st_size};
}

// The saves mods wrote in this run, each as a mod last wrote it: a mod writes
// again only its own save as it left it.
std::map<std::string, SaveFileMark> s_modsSaves;

// Why a mod may not write the save, or empty when it may. The names the game
// saves under itself ("_quicksave", "_exit") begin with '_': none is a mod's.
std::string ModsSaveRefusal(const std::string& name, const std::string& path) {
    // The bounds count the mods' saves as they lie: one written over or
    // removed since is no longer theirs.
    std::erase_if(s_modsSaves, [](const auto& entry) {
        const std::optional<SaveFileMark> now =
            MarkOf(FileSystem::JoinPath(SaveGameManager::GetSaveDirectory(), entry.first));
        return !now || !(*now == entry.second);
    });
    if (!name.empty() && name.front() == '_')
        return fmt::format("a mod can't save under the name '{}', which the game keeps for its own saves",
                           name);
    const std::optional<SaveFileMark> existing = MarkOf(path);
    const auto own = s_modsSaves.find(name);
    if (existing && (own == s_modsSaves.end() || !(own->second == *existing)))
        return fmt::format("a mod can't save over the save '{}', which it did not write", name);
    if (own == s_modsSaves.end() && s_modsSaves.size() >= LuaGameSaves::MOD_SAVE_COUNT)
        return fmt::format("a mod can't save '{}': the mods' saves are bounded to {} saves in a run", name,
                           LuaGameSaves::MOD_SAVE_COUNT);
    uint64_t total = 0;
    for (const auto& [saved, mark] : s_modsSaves)
        total += uint64_t(mark.size);
    if (total >= LuaGameSaves::MOD_SAVES_BYTES)
        return fmt::format("a mod can't save '{}': the mods' saves are bounded to {} MB in a run", name,
                           LuaGameSaves::MOD_SAVES_BYTES >> 20);
    return {};
}

// The save's file named as scripts name files, never by its host path.
std::string ScriptPath(const std::string& name) {
    return "user://savefiles/" + name;
}

int SaveGame(LuaRights::Asker L) {
    if (!Cv::game)
        return Lua::PushError(L, "can't save when no game is running");
    const std::string name = SaveName(L, 1);
    // A name no save can have is refused saying why, before anything else is
    // asked of it; a usable one is a plain file name, kept in the folder.
    if (!SaveGameManager::IsUsableName(name))
        return Lua::PushError(L, "%s", SaveGameManager::NameRefusal(name).c_str());
    const bool mods = !Lua::CallerIsGame(L);
    const std::string path = FileSystem::JoinPathBelow(SaveGameManager::GetSaveDirectory(), name);
    // The player's and the game's saves are theirs to keep, and the mods'
    // have bounds.
    if (mods) {
        const std::string refusal = ModsSaveRefusal(name, path);
        if (!refusal.empty()) {
            Log::Warning("{}", refusal);
            return Lua::PushError(L, "%s", refusal.c_str());
        }
    }
    try {
        SaveGameManager::SaveGame(name, Cv::game);
    } catch (const CannotSaveCurrentGameState&) {
        return Lua::PushError(L, "%s", SaveGameManager::SaveRefusal().c_str());
    } catch (const SavedGameUnloadableException&) {
        return Lua::PushError(L, "%s", SaveGameManager::SaveRefusal().c_str());
    } catch (const CouldNotWriteToFileException&) {
        return Lua::PushError(L, "%s", Lang::GAME_SAVE_CANNOT_WRITE);
    } catch (const std::invalid_argument&) {
        return Lua::PushError(L, "%s", SaveGameManager::NameRefusal(name).c_str());
    } catch (const CouldNotOpenFileException&) {
        const std::string text = SaveGameManager::CouldNotOpenMessage(ScriptPath(name));
        lua_pushlstring(L, text.data(), text.size());
        return -1;
    }
    const std::optional<SaveFileMark> written = MarkOf(path);
    if (mods && written)
        s_modsSaves[name] = *written;
    else
        s_modsSaves.erase(name);
    const std::string shown = ScriptPath(name);
    lua_pushlstring(L, shown.data(), shown.size());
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

// The most bytes a save's name holds, for the fields that take one.
int l_game_max_save_name_bytes(lua_State* L) {
    lua_pushinteger(L, lua_Integer(SaveGameManager::MaxNameBytes()));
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
    {"MaxSaveNameBytes", l_game_max_save_name_bytes},
    {nullptr, nullptr},
};

const luaL_Reg gameOnlyFunctions[] = {
    {"DeleteSave", l_game_delete_save},
    {nullptr, nullptr},
};

} // namespace LuaGameSaves
