#include "lua/LuaFileSystem.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "lua/LuaModFiles.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

namespace {

// Must be set through SetLuaIoOpen before a script opens a file, since l_open calls it without a
// test.
lua_CFunction s_luaIoOpen = nullptr;

enum class Root { User, Data, Invalid };

// Splits "scheme://rest" and selects the root; anything else pushes the
// invalid-scheme error and answers Invalid.
Root CheckSchemePath(lua_State* L, int index, std::string& rest) {
    // The length is kept so that a NUL byte inside the text survives into the string, where
    // IsConfinedPath can find it.
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    const std::string path(text, len);
    const size_t separator = path.find("://");
    if (len > 2 && separator != std::string::npos) {
        std::string scheme = path.substr(0, separator);
        for (char& c : scheme)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        rest = path.substr(separator + 3);
        if (scheme == "user")
            return Root::User;
        if (scheme == "data")
            return Root::Data;
    }
    Lua::PushError(L, "Path '%s' does not contain a valid scheme, must be user:// or data://", text);
    return Root::Invalid;
}

FileSystem::FileSource& SourceOf(Root root) {
    // Invalid would get the game data here, so callers return on it first.
    if (root == Root::User)
        return FileSystem::userFiles;
    return FileSystem::gameDataFiles;
}

// A path a script may name below its root: relative, without "..", backslashes
// or NUL bytes.
bool IsConfinedPath(const std::string& path) {
    // The empty path names the root folder itself, which may be listed.
    if (path.empty())
        return true;
    if (path[0] == '/' || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Compares whole segments: "a/../b" is refused at its second one, while "a..b" passes as an
    // ordinary name. After the last segment, start becomes size + 1 and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

void PushDateTable(lua_State* L, const Time::DateTime& time) {
    int year, month, day, hour, minute, second;
    time.GetDate(&year, &month, &day);
    time.GetTime(&hour, &minute, &second, nullptr);
    // Room for the six parts and the timestamp.
    lua_createtable(L, 0, 7);
    const std::pair<const char*, int> parts[] = {{"year", year}, {"month", month},   {"day", day},
                                                 {"hour", hour}, {"minute", minute}, {"second", second}};
    for (const auto& [name, value] : parts) {
        lua_pushstring(L, name);
        lua_pushinteger(L, value);
        lua_rawset(L, -3);
    }
    lua_pushliteral(L, "timestamp");
    lua_pushnumber(L, time.ToGameTime());
    lua_rawset(L, -3);
}

void PushDirectoryEntry(lua_State* L, const FileSystem::FileInfo& info) {
    lua_createtable(L, 0, 3);
    const std::string name = info.GetName();
    lua_pushliteral(L, "name");
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
    lua_pushliteral(L, "path");
    lua_pushlstring(L, info.GetPath().data(), info.GetPath().size());
    lua_rawset(L, -3);
    lua_pushliteral(L, "mtime");
    PushDateTable(L, info.GetModificationTime());
    lua_rawset(L, -3);
}

int ReadDirectory(lua_State* L) {
    // Raises on a wrong argument, so it comes before any std::string exists: Lua's error jump may
    // skip destructors.
    luaL_checkstring(L, 1);
    std::string rest;
    const Root root = CheckSchemePath(L, 1, rest);
    if (root == Root::Invalid)
        return -1;
    const char* given = lua_tostring(L, 1);
    FileSystem::FileSource& source = SourceOf(root);
    bool isDirectory = false;
    bool invalid = !IsConfinedPath(rest);
    if (!invalid) {
        // The exception is caught here so that it doesn't travel out through Lua, and becomes the
        // same message as an unconfined path.
        try {
            isDirectory = source.Lookup(rest).IsDir();
        } catch (const std::invalid_argument&) {
            invalid = true;
        }
    }
    if (invalid)
        return Lua::PushError(L, "'%s' is not a valid path", given);
    if (!isDirectory)
        return Lua::PushError(L, "'%s' is not a directory", given);

    // The files' table lies below the directories' table. With an entry pushed on top they are at
    // -3 and -2, and they are returned in that order.
    lua_newtable(L);
    lua_newtable(L);
    int files = 0, directories = 0;
    try {
        for (FileSystem::FileEnumerator e =
                 source.Enumerate(rest, FileSystem::FileEnumerator::WithDirectories);
             !e.Finished(); e.Next()) {
            const FileSystem::FileInfo& info = e.Current();
            if (info.IsFile()) {
                PushDirectoryEntry(L, info);
                lua_rawseti(L, -3, ++files);
            } else if (info.IsDir()) {
                PushDirectoryEntry(L, info);
                lua_rawseti(L, -2, ++directories);
            }
        }
    } catch (const std::invalid_argument&) {
        return Lua::PushError(L, "'%s' is not a valid path", given);
    }
    return 2;
}

int JoinPath(lua_State* L) {
    const int n = lua_gettop(L);
    // All arguments are checked before the first string is built, for an error raised halfway
    // could leave that string unfreed.
    for (int i = 1; i <= n; ++i)
        luaL_checkstring(L, i);
    std::string joined;
    for (int i = 1; i <= n; ++i) {
        size_t len = 0;
        const char* part = lua_tolstring(L, i, &len);
        joined = FileSystem::JoinPath(joined, std::string(part, len));
    }
    std::string normalised;
    try {
        // No scheme is looked for here; the result is only text, and is checked when it is used as
        // a path.
        normalised = FileSystem::NormalisePath(joined);
    } catch (const std::invalid_argument&) {
        return Lua::PushError(L, "result is not a valid path");
    }
    lua_pushlstring(L, normalised.data(), normalised.size());
    return 1;
}

int MakeDirectory(lua_State* L) {
    luaL_checkstring(L, 1);
    std::string rest;
    const Root root = CheckSchemePath(L, 1, rest);
    if (root == Root::Invalid)
        return -1;
    const char* given = lua_tostring(L, 1);
    // Refused before anything is touched: only the user folder can be changed.
    if (root != Root::User)
        return Lua::PushError(
            L, "'%s' does not support file operations that modify it, only things in the user folder do",
            given);
    bool result = false;
    bool invalid = !IsConfinedPath(rest);
    if (!invalid) {
        try {
            FileSystem::userFiles.MakeDirectory(rest);
            // Looked up afterwards, so the answer tells whether a directory stands there now, not
            // whether this call made it.
            result = FileSystem::userFiles.Lookup(rest).IsDir();
        } catch (const std::invalid_argument&) {
            invalid = true;
        }
    }
    if (invalid)
        return Lua::PushError(L, "unable to create directory '%s' the argument is invalid", given);
    lua_pushboolean(L, result);
    return 1;
}

} // namespace

namespace LuaFileSystem {

const char* const MOD_FOLDER = "moddata";

void SetLuaIoOpen(lua_CFunction open) {
    s_luaIoOpen = open;
}

namespace {

bool WritesWithMode(const char* mode) {
    // "r+" counts as writing because of its plus, while "r" and "rb" do not.
    return mode[0] != '\0' && std::strpbrk(mode, "aw+") != nullptr;
}

// Whether a mod's script may write the user folder's path (confined,
// without a scheme): only below the mods' own folder.
bool IsModFile(const std::string& path) {
    // The slash belongs to the comparison: "moddata/a.txt" passes, but "moddata2/a.txt" and the
    // bare folder "moddata" do not.
    const std::string folder = std::string(MOD_FOLDER) + "/";
    std::string normalised;
    try {
        normalised = FileSystem::NormalisePath(path);
    } catch (const std::invalid_argument&) {
        return false;
    }
    return normalised.size() > folder.size() && normalised.compare(0, folder.size(), folder) == 0;
}

// Makes the folders a mod's file is written in, up to the mods' folder, so
// that a mod keeps files in folders of its own without further rights.
void MakeModFolders(const std::string& path) {
    // IsModFile has passed the path, so there is a slash to find: "moddata/maps/a.txt" makes
    // "moddata/maps".
    const size_t slash = path.rfind('/');
    try {
        FileSystem::userFiles.MakeDirectory(path.substr(0, slash));
    } catch (const std::invalid_argument&) {
        // The open then fails and says why.
    }
}

// Checks the arguments and leaves (host path, mode, path as given) for
// Lua's open; -1 after PushError when it must not be called. For a mod's
// write, `budget` becomes what it may still write (LuaModFiles), else stays.
int Open(LuaRights::Asker L, uint64_t& budget, bool& bounded) {
    luaL_checkstring(L, 1);
    const char* mode = "r";
    if (!lua_isnoneornil(L, 2))
        mode = luaL_checkstring(L, 2);
    std::string rest;
    const Root root = CheckSchemePath(L, 1, rest);
    if (root == Root::Invalid)
        return -1;
    // Copied, because the stack slot is overwritten with the host path further down.
    const std::string given = lua_tostring(L, 1);
    const bool writes = WritesWithMode(mode);
    if (root == Root::Data && writes)
        return Lua::PushError(L, "File '%s' is read-only.", given.c_str());

    bool invalid = !IsConfinedPath(rest);
    // Who is calling is asked only for writes to the user folder; reads are the same for the game
    // and for mods.
    if (!invalid && root == Root::User && writes && !Lua::CallerIsGame(L)) {
        if (!IsModFile(rest)) {
            Log::Warning("A mod was refused writing '{}': mods write only below user://{}/", given,
                         MOD_FOLDER);
            return Lua::PushError(L, "File '%s' can't be written by a mod: mods write only below user://%s/",
                                  given.c_str(), MOD_FOLDER);
        }
        // An empty refusal means the write may go ahead, with budget now filled in. A refusal is
        // logged as well as raised.
        const std::string refusal = LuaModFiles::Refusal(rest, budget);
        if (!refusal.empty()) {
            Log::Warning("A mod was refused writing '{}': {}", given, refusal);
            return Lua::PushError(L, "File '%s' can't be written by a mod: %s", given.c_str(),
                                  refusal.c_str());
        }
        // Tells l_open to put the budget on the file it gets. Folders are made only after both
        // checks, so a refused write leaves none behind, and before the lookup and the open that
        // need them.
        bounded = true;
        MakeModFolders(rest);
    }
    std::string host;
    if (!invalid) {
        try {
            const FileSystem::FileInfo info = SourceOf(root).Lookup(rest);
            const FileSystem::FileSource* source = info.GetSource();
            if (auto* folder = dynamic_cast<const FileSystem::FileSourceFS*>(source))
                host = folder->GetHostPath(info.GetPath());
            else
                host = FileSystem::JoinPath(source->GetRoot(), info.GetPath());
        } catch (const std::invalid_argument&) {
            invalid = true;
        }
    }
    if (invalid)
        return Lua::PushError(
            L, "'%s' is not a valid file in its scheme root' - Is the file location within the root?",
            given.c_str());

    // Cuts extra arguments and fills a missing mode with nil, so the positions are fixed. The path
    // as given goes to 3 before the host path replaces it at 1; Lua's open reads only the first
    // two.
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    lua_pushlstring(L, host.data(), host.size());
    lua_replace(L, 1);
    return 0;
}

} // namespace

int l_open(LuaRights::Asker L) {
    uint64_t budget = 0;
    bool bounded = false;
    // Open is a function of its own so that its strings are destroyed before lua_error jumps away.
    if (Open(L, budget, bounded) < 0)
        return lua_error(L);
    // Copied: Lua's open may raise an error, past which nothing is freed.
    char mode[8] = "r";
    // A mode left out is nil by now, and the "r" set above stands, as it does for Lua's own open.
    if (lua_isstring(L, 2))
        std::snprintf(mode, sizeof mode, "%s", lua_tostring(L, 2));
    // Called directly on the same state, so its results land above the three arguments, and the
    // path as given is still at index 3.
    const int results = s_luaIoOpen(L);
    if (bounded && results == 1 && lua_isuserdata(L, -1))
        LuaModFiles::Bound(L, -1, mode, budget);
    // A failure names the file as the script did: the host path is the
    // player's, not the script's, to know.
    if (results == 3 && lua_isnil(L, -3)) {
        // The three results are nil, the message and the error number. The message is rebuilt from
        // the number, and lua_replace puts it in the old one's place, which is -3 while the new
        // text is on top.
        const int error = int(lua_tointeger(L, -1));
        lua_pushfstring(L, "%s: %s", lua_tostring(L, 3), std::strerror(error));
        lua_replace(L, -3);
    }
    return results;
}

void Register(lua_State* L) {
    // The first three answer -1 with their message pushed and leave the raising to their wrapper.
    // Open raises its own errors and needs the Asker to tell a mod from the game.
    const luaL_Reg methods[] = {
        {"ReadDirectory", Lua::RaisePushedError<ReadDirectory>},
        {"JoinPath", Lua::RaisePushedError<JoinPath>},
        {"MakeDirectory", Lua::RaisePushedError<MakeDirectory>},
        {"Open", LuaRights::Asking<l_open>},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "FileSystem");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr, true);
    // The import table and the key were left on the stack by GetOrCreateCoreImport, with the new
    // object above them as the value.
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaFileSystem
