/*
 * Loads Lua modules by dotted name, for the game's scripts and, through the forMod variants, for
 * mods. Require does the work: it takes the path remembered for a name or tries the file patterns,
 * then falls back to CoreImports. TryPath runs a file and keeps its value by path. The state lies
 * in registry tables that OpenPackageLib creates, so it has to run first: ImportPaths maps names
 * to paths, Imports maps paths to values, and LOADING lists the runs in progress. A failure leaves
 * its message on the stack.
 */
#include "lua/LuaModules.h"

#include <cctype>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "lua/LuaTableNames.h"
#include "lua/LuaViews.h"

namespace {

// Paths of module files whose run has started and not yet finished, in order;
// a require that reaches one of them again is a cycle.
const char LOADING[] = "ImportsLoading";

// Level 0 is the running C function and 1 its caller. The result is empty when the stack is not
// that deep or the chunk was not loaded from a file.
std::string CallingFile(lua_State* L, int level) {
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar))
        return "";
    lua_getinfo(L, "S", &ar);
    return LuaModules::FileOfSource(ar.source);
}

// Resolves a name that begins with "." against the calling file's module; a
// name that stays relative pushes the error and answers false.
bool ResolveName(lua_State* L, std::string& name) {
    if (name.empty() || name[0] != '.')
        return true;
    // From "/libs/ui/Bar.lua" the name ".Foo" becomes "libs.ui" + ".Foo" = "libs.ui.Foo". A caller
    // without a module path adds nothing, so the dot stays in front and the name is refused below.
    name = LuaModules::ModuleOfPath(CallingFile(L, 1)) + name;
    if (name[0] != '.')
        return true;
    Lua::PushError(L, "A fully-qualified module name cannot start with a '.' character. (%s)", name.c_str());
    return false;
}

// Entries before the first occurrence of the path are left out, as they only led to the cycle:
// with a, b and c loading, a require of b gives "b -> c -> b".
std::string CycleText(lua_State* L, const std::string& path) {
    std::string text;
    lua_getfield(L, LUA_REGISTRYINDEX, LOADING);
    const int n = int(lua_rawlen(L, -1));
    bool inCycle = false;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        const std::string entry = lua_tostring(L, -1);
        lua_pop(L, 1);
        inCycle = inCycle || entry == path;
        if (inCycle)
            text += entry + " -> ";
    }
    lua_pop(L, 1);
    return text + path;
}

enum class Found { Module, Nothing, Cycle };

// Tries one candidate path for the module of that name: pushes the module
// (Module), nothing (Nothing), or the message naming a cycle of requires
// (Cycle). The value of a game file is shared under the name.
Found TryPath(lua_State* L, const std::string& path, const std::string& name) {
    lua_getfield(L, LUA_REGISTRYINDEX, "Imports");
    lua_getfield(L, -1, path.c_str());
    // Nil can only mean "not loaded": a file that returns nothing is stored as true below, and
    // reimport clears an entry by setting it to nil.
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return Found::Module;
    }
    lua_pop(L, 2);

    const std::string filePath = path.substr(1);
    RefCountedPtr<FileSystem::FileData> code;
    try {
        if (!FileSystem::gameDataFiles.Lookup(filePath).IsFile())
            return Found::Nothing;
        code = FileSystem::gameDataFiles.ReadFile(filePath);
    } catch (const std::invalid_argument&) {
        return Found::Nothing;
    }
    if (!code)
        return Found::Nothing;

    // A module still running is not in Imports yet, so without this test a cycle would run its
    // files again and again.
    lua_getfield(L, LUA_REGISTRYINDEX, LOADING);
    lua_getfield(L, -1, path.c_str());
    const bool loading = !lua_isnil(L, -1);
    lua_pop(L, 2);
    if (loading) {
        Lua::PushError(L, "require cycle: %s", CycleText(L, path).c_str());
        return Found::Cycle;
    }
    // The path is entered twice: at the next array position, which gives CycleText the order, and
    // as a key, which the test above looks up.
    lua_getfield(L, LUA_REGISTRYINDEX, LOADING);
    const int depth = int(lua_rawlen(L, -1)) + 1;
    lua_pushstring(L, path.c_str());
    lua_rawseti(L, -2, depth);
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, path.c_str());
    lua_pop(L, 1);

    cv_lua_dofile(L, *code, 1);

    // Both entries go once the run is over, or a later reimport would be reported as a cycle.
    // Requires nested in the run have removed theirs by now, so depth is the last position again.
    lua_getfield(L, LUA_REGISTRYINDEX, LOADING);
    lua_pushnil(L);
    lua_rawseti(L, -2, depth);
    lua_pushnil(L);
    lua_setfield(L, -2, path.c_str());
    lua_pop(L, 1);

    // Without a value to store, each require of this file would run it anew.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    // This happens once per run, before the value is stored: later requires find it in Imports and
    // return early.
    const FileSystem::FileSource* source = code->GetInfo().GetSource();
    if (source && source->IsGame())
        LuaTableNames::Share(L, -1, name.c_str());
    else if (lua_istable(L, -1))
        LuaRights::MarkModsOwn(L, -1);
    lua_getfield(L, LUA_REGISTRYINDEX, "Imports");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, path.c_str());
    lua_pop(L, 1);
    return Found::Module;
}

// Walks the name one component at a time, keeping a single value on the stack: "a.b" reads
// CoreImports.a, then b of that. On false the stack is as it was.
bool LookupCoreImport(lua_State* L, const std::string& name) {
    lua_getfield(L, LUA_REGISTRYINDEX, "CoreImports");
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const std::string component =
            name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Tested before each step, because indexing nil would raise a Lua error where the caller
        // expects a plain "not found".
        if (!lua_istable(L, -1) && lua_type(L, -1) != LUA_TUSERDATA) {
            lua_pop(L, 1);
            return false;
        }
        lua_getfield(L, -1, component.c_str());
        lua_remove(L, -2);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    LuaTableNames::Share(L, -1, name.c_str());
    return true;
}

// The mods' variants of the loaders hand out what a mod's code may
// hold of a module: a stand-in of a withheld one, a view of a shared one.
template <bool forMod>
int HandOut(lua_State* L) {
    if (forMod)
        LuaRights::HandOut(L);
    return 1;
}

template <bool forMod>
int RequireFunction(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    // Both calls leave their message on top when they fail, and -1 tells the wrapper so. The
    // return also destroys the string before the wrapper acts.
    if (!ResolveName(L, name) || !LuaModules::Require(L, name))
        return -1;
    return HandOut<forMod>(L);
}

template <bool forMod>
int ImportFunction(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    std::string copy = name;
    // Old imports name files, so the path is turned into a module name: "ui/Foo.lua" loses its
    // suffix and becomes "ui.Foo".
    const size_t lastDot = copy.rfind('.');
    if (lastDot != std::string::npos && copy.compare(lastDot, 4, ".lua") == 0 && copy.size() - lastDot >= 4)
        copy.resize(lastDot);
    for (char& c : copy)
        if (c == '/')
            c = '.';
    const std::string caller = CallingFile(L, 1);
    if (copy == name)
        Log::Warning("the use of import() is deprecated; use require '{}' instead.\n\t({})\n", copy, caller);
    else
        Log::Warning("the use of import(\"{}\") is deprecated; use require '{}' instead.\n\t({})\n", name,
                     copy, caller);
    if (!copy.empty() && copy[0] == '.')
        copy = LuaModules::ModuleOfPath(caller) + copy;
    if (!LuaModules::Require(L, copy))
        return -1;
    return HandOut<forMod>(L);
}

// Whether the module file at the path (with its leading "/") comes from a
// file source of the game's.
bool IsGameFile(const std::string& path) {
    try {
        const FileSystem::FileInfo info = FileSystem::gameDataFiles.Lookup(path.substr(1));
        return info.IsFile() && info.GetSource() && info.GetSource()->IsGame();
    } catch (const std::invalid_argument&) {
        // A path the file system rejects counts as not the game's, like a missing file.
        return false;
    }
}

// A mod's script runs no file of the game's own again: the engine and
// the game's scripts keep what its first run made.
template <bool forMod>
int ReimportFunction(lua_State* L) {
    std::string name;
    if (lua_isnoneornil(L, 1)) {
        // Without an argument the calling file's own module is loaded again.
        name = LuaModules::NameOfFileModule(CallingFile(L, 1));
    } else {
        name = luaL_checkstring(L, 1);
        if (!ResolveName(L, name))
            return -1;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "ImportPaths");
    lua_getfield(L, -1, name.c_str());
    if (lua_isstring(L, -1)) {
        // Tested before the stored value is cleared, so a refused call changes nothing.
        if (forMod && IsGameFile(lua_tostring(L, -1)))
            return Lua::PushError(
                L, "bad argument #1 to 'reimport' (module '%s' is the game's own, which runs once)",
                name.c_str());
        // Only the value is forgotten. The path stays in ImportPaths, so Require goes straight to
        // the same file and runs it. A name without a remembered path skips this and is simply
        // required.
        lua_getfield(L, LUA_REGISTRYINDEX, "Imports");
        lua_pushvalue(L, -2);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    if (LuaModules::Require(L, name))
        return HandOut<forMod>(L);
    // Unlike require, a failed load is not raised: the script gets nil and the message.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int l_this_module(lua_State* L) {
    // 1 asks for the direct caller's module, 2 for that of the caller's caller. Lower numbers are
    // raised to 1, since 0 would be this C function itself.
    int level = luaL_optint(L, 1, 1);
    if (level < 1)
        level = 1;
    const std::string name = LuaModules::NameOfFileModule(CallingFile(L, level));
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

template <bool forMod>
void PushPackageTable(lua_State* L) {
    lua_newtable(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "CoreImports");
    if (forMod) {
        LuaTableNames::Share(L, -1, LuaTableNames::CORE_IMPORTS);
        LuaRights::HandOut(L);
    } else {
        LuaViews::PushReadOnly(L, -1);
        // Drops the real table from under its view, so that the view is what becomes "core".
        lua_remove(L, -2);
    }
    lua_setfield(L, -2, "core");
    lua_pushcfunction(L, Lua::RaisePushedError<ReimportFunction<forMod>>);
    lua_setfield(L, -2, "reimport");
    lua_pushcfunction(L, l_this_module);
    // One function is stored under two names; the copy on top shifts the package table to -3 for
    // the first store.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "thisModule");
    lua_setfield(L, -2, "modulename");
}

} // namespace

namespace LuaModules {

// Lua marks the source of a chunk loaded from a file with a leading "@"; other sources give an
// empty result. A bracketed mark takes five characters with the "@", so "@[x] /ui/Foo.lua" gives
// "/ui/Foo.lua".
std::string FileOfSource(const char* source) {
    if (!source || source[0] != '@')
        return "";
    const std::string text(source);
    if (text.size() > 5 && text.compare(0, 2, "@[") == 0)
        return text.substr(5);
    return text.substr(1);
}

// Only what stands before the last slash counts: "/libs/ui/Foo.lua" gives "libs.ui".
std::string ModuleOfPath(const std::string& path) {
    if (path.size() < 2)
        return "";
    std::string result;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            break;
        const std::string component = path.substr(start, slash - start);
        start = slash + 1;
        if (component.empty())
            continue;
        // A dot inside a directory's name would read as a separator, so such a path has no module
        // name.
        if (component.find('.') != std::string::npos)
            return "";
        if (!result.empty())
            result += '.';
        result += component;
    }
    return result;
}

std::string NameOfFileModule(const std::string& path) {
    if (path.empty())
        return "";
    std::string base = path;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".lua") == 0)
        base.resize(base.size() - 4);
    // The added slash makes the file's own name count as a component: "/libs/ui/Foo.lua" gives
    // "libs.ui.Foo".
    return ModuleOfPath(base + "/");
}

// Leaves exactly one value on the stack either way: the module on true, the message on false.
// Callers rely on this when they pop. The name must already be resolved, as a leading dot has no
// meaning here.
bool Require(lua_State* L, const std::string& name) {
    luaL_checkstack(L, 4, "require");
    lua_getfield(L, LUA_REGISTRYINDEX, "ImportPaths");
    lua_getfield(L, -1, name.c_str());
    if (lua_type(L, -1) == LUA_TSTRING) {
        const std::string path = lua_tostring(L, -1);
        lua_pop(L, 2);
        const Found found = TryPath(L, path, name);
        // Nothing means that the remembered file is gone; the search below then starts afresh.
        if (found != Found::Nothing)
            return found == Found::Module;
    } else {
        lua_pop(L, 2);
    }

    std::string part = name;
    for (char& c : part)
        if (c == '.')
            c = '/';
    std::vector<std::string> candidates;
    // The first hit wins, so the order is part of the rules: "ui.Foo" tries "/ui/Foo.lua",
    // "/ui/Foo/init.lua", "/libs/ui/Foo.lua" and "/libs/ui/Foo/init.lua".
    for (const char* pattern : {"/%s.lua", "/%s/init.lua", "/libs/%s.lua", "/libs/%s/init.lua"}) {
        std::string candidate(pattern);
        candidate.replace(candidate.find("%s"), 2, part);
        try {
            candidate = FileSystem::NormalisePath(candidate);
        } catch (const std::invalid_argument&) {
            continue;
        }
        candidates.push_back(candidate);
        const Found found = TryPath(L, candidate, name);
        // A cycle ends the search with its message already pushed; going on could quietly load a
        // different file for the name.
        if (found == Found::Cycle)
            return false;
        if (found == Found::Module) {
            lua_getfield(L, LUA_REGISTRYINDEX, "ImportPaths");
            lua_pushstring(L, candidate.c_str());
            lua_setfield(L, -2, name.c_str());
            lua_pop(L, 1);
            return true;
        }
    }
    // Comes last, so a module file takes precedence over a core entry of the same name. No path is
    // remembered for a core entry.
    if (LookupCoreImport(L, name))
        return true;

    std::string report = "could not load module '" + name + "'";
    report += "\n\tno entry Imports[\"" + name + "\"]";
    report += "\n\tno field package.core." + name;
    for (const std::string& candidate : candidates)
        report += "\n\tno file '" + candidate + "'";
    lua_pushlstring(L, report.data(), report.size());
    return false;
}

int OpenPackageLib(lua_State* L) {
    for (const char* table : {"Imports", "ImportPaths", "CoreImports", LOADING}) {
        // An existing table is kept, so entries made in it before this call survive.
        luaL_getsubtable(L, LUA_REGISTRYINDEX, table);
        lua_pop(L, 1);
    }
    PushPackageTable<false>(L);
    lua_pushcfunction(L, Lua::RaisePushedError<RequireFunction<false>>);
    lua_setglobal(L, "require");
    lua_pushcfunction(L, Lua::RaisePushedError<ImportFunction<false>>);
    lua_setglobal(L, "import");
    return 1;
}

void AddModLoaders(lua_State* L, int globals) {
    // The pushes below would shift a relative index. The loaders go into the given table only, and
    // the global ones stay as they are.
    globals = lua_absindex(L, globals);
    PushPackageTable<true>(L);
    lua_setfield(L, globals, "package");
    lua_pushcfunction(L, Lua::RaisePushedError<RequireFunction<true>>);
    lua_setfield(L, globals, "require");
    lua_pushcfunction(L, Lua::RaisePushedError<ImportFunction<true>>);
    lua_setfield(L, globals, "import");
}

} // namespace LuaModules

namespace Lua {

// Logs a failure instead of raising it. The stack grows only when the load succeeds and popModule
// is false; then the module is on top.
bool Import(lua_State* L, const std::string& name, bool popModule) {
    if (LuaModules::Require(L, name)) {
        if (popModule)
            lua_pop(L, 1);
        return true;
    }
    Log::InfoPrintf("%s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

// Goes through the directory tree breadth first: subfolders are queued and their files load after
// those of the folders queued earlier. A module that fails is logged and the rest still load.
void ImportDirectory(lua_State* L, const std::string& dottedName) {
    std::deque<std::pair<std::string, std::string>> queue;
    std::string path = dottedName;
    for (char& c : path)
        if (c == '.')
            c = '/';
    queue.emplace_back(path, dottedName);
    while (!queue.empty()) {
        // The pair is copied, not referenced, because pop_front destroys the original.
        const auto [directory, prefix] = queue.front();
        queue.pop_front();
        for (FileSystem::FileEnumerator e(FileSystem::gameDataFiles, directory,
                                          FileSystem::FileEnumerator::WithDirectories);
             !e.Finished(); e.Next()) {
            const FileSystem::FileInfo& info = e.Current();
            const std::string fileName = info.GetName();
            const std::string moduleName = prefix + "." + fileName.substr(0, fileName.find('.'));
            if (info.IsFile()) {
                std::string extension = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
                for (char& c : extension)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                if (extension != ".lua")
                    continue;
                if (!LuaModules::Require(L, moduleName))
                    Log::InfoPrintf("%s\n", lua_tostring(L, -1));
                // Pops the module or the error message, whichever Require left.
                lua_pop(L, 1);
            } else if (info.IsDir() && fileName.find('.') == std::string::npos) {
                queue.emplace_back(info.GetPath(), moduleName);
            }
        }
    }
}

} // namespace Lua
