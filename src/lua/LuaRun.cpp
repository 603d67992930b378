#include "lua/LuaRun.h"

#include <cstdarg>
#include <cstring>

#include "core/Log.h"
#include "lua/LuaDebug.h"
#include "lua/LuaFunctionNames.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaScriptWatch.h"

namespace {

void DefaultFatal(const std::string& message) {
    Log::FatalPrintf("%s", message.c_str());
}

Lua::FatalHandler s_fatalHandler = DefaultFatal;

// An error value as tostring writes it (__tostring run protected), cut at
// the bound of a message; its description when __tostring raises.
std::string ErrorText(lua_State* L, int index) {
    std::string text;
    if (!LuaDebug::TostringText(L, index, LuaDebug::kDumpTextLimit, text))
        text = LuaDebug::DescribeValue(L, index);
    return text;
}

// "file.lua:12: " of the innermost script level, or nothing without one.
std::string InnermostPlacePrefix(lua_State* L) {
    std::string where = LuaDebug::InnermostPlace(L);
    if (!where.empty())
        where += ": ";
    return where;
}

// The levels near the error whose place a message may begin with: where it
// was raised, and the callers error(message, level) names.
constexpr int kPlacedLevels = 10;

// Whether the text begins with the place ("file.lua:12:") of one of the
// levels near the error, as Lua writes it and as the engine does.
bool BeginsWithAPlace(lua_State* L, const std::string& text) {
    lua_Debug ar;
    for (int level = 0; level < kPlacedLevels && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0)
            continue;
        const std::string line = ":" + std::to_string(ar.currentline) + ":";
        for (const std::string& source : {std::string(ar.short_src), LuaDebug::ShortSource(ar)})
            if (text.compare(0, source.size() + line.size(), source + line) == 0)
                return true;
    }
    return false;
}

// An error value as a message. Numbers stand as they are, and so do strings
// that name their place; a string raised where no script line is, inside a
// C function (a yield the engine's call can't take: "attempt to yield from
// outside a coroutine"), and any other value (error({code = 42}), or one
// whose __tostring raises) get the place of the innermost script level,
// which they would not name. Every text is bounded (LuaDebug).
std::string LuaErrorMessage(lua_State* L, int index) {
    const int type = lua_type(L, index);
    std::string text;
    if (type == LUA_TSTRING && LuaDebug::TostringText(L, index, LuaDebug::kDumpTextLimit, text))
        return BeginsWithAPlace(L, text) ? text : InnermostPlacePrefix(L) + text;
    bool hasTostring = false;
    if (type != LUA_TSTRING && luaL_getmetafield(L, index, "__tostring") != 0) {
        lua_pop(L, 1);
        hasTostring = true;
    }
    if ((type == LUA_TNUMBER || hasTostring) &&
        LuaDebug::TostringText(L, index, LuaDebug::kDumpTextLimit, text))
        return text;
    return InnermostPlacePrefix(L) + "error object is a " + luaL_typename(L, index) +
           " value: " + LuaDebug::DescribeValue(L, index);
}

// Where the function at index was defined ("file.lua:12").
std::string FunctionPlace(lua_State* L, int index) {
    if (!lua_isfunction(L, index))
        return "?";
    lua_Debug ar;
    lua_pushvalue(L, index);
    lua_getinfo(L, ">S", &ar);
    return LuaDebug::ShortSource(ar) + ":" + std::to_string(ar.linedefined);
}

void PushNils(lua_State* L, int count) {
    for (int i = 0; i < count; ++i)
        lua_pushnil(L);
}

} // namespace

namespace Lua {

FatalHandler SetFatalHandler(FatalHandler handler) {
    FatalHandler previous = s_fatalHandler;
    s_fatalHandler = handler ? handler : DefaultFatal;
    return previous;
}

void Fatal(const std::string& message) {
    s_fatalHandler(message);
}

bool GetOrCreateCoreImport(lua_State* L, const char* dottedName) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CoreImports");
    std::string name(dottedName ? dottedName : "");
    std::string pending;
    bool havePending = false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        if (dot > start) {
            if (havePending) {
                luaL_getsubtable(L, -1, pending.c_str());
                lua_remove(L, -2);
            }
            pending = name.substr(start, dot - start);
            havePending = true;
        }
        start = dot + 1;
    }
    if (!havePending)
        return false;
    lua_pushlstring(L, pending.data(), pending.size());
    return true;
}

int ScriptLevel(lua_State* L, int level, lua_Debug& ar) {
    for (; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") != 0)
            return level;
    }
    return -1;
}

int LoadChunk(lua_State* L, const char* data, size_t size, const std::string& path, bool isGame) {
    if (size > 2 && static_cast<unsigned char>(data[0]) == 0xEF &&
        static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF) {
        data += 3;
        size -= 3;
    }
    const std::string chunkName = LuaRightsRecords::ChunkName(path, isGame);
    if (!isGame) {
        // Precompiled chunks are not verified by Lua; a crafted one can corrupt
        // memory, so only text is accepted from mods and the user folder.
        if (size > 0 && data[0] == LUA_SIGNATURE[0]) {
            lua_pushfstring(L, "%s: precompiled chunks are not accepted from untrusted sources",
                            path.c_str());
            return LUA_ERRSYNTAX;
        }
        const int status = luaL_loadbufferx(L, data, size, chunkName.c_str(), "t");
        if (status == LUA_OK) {
            LuaSandbox::PushModsGlobals(L);
            if (!lua_setupvalue(L, -2, 1))
                lua_pop(L, 1);
        }
        return status;
    }
    return luaL_loadbufferx(L, data, size, chunkName.c_str(), nullptr);
}

void DoChunk(lua_State* L, const char* data, size_t size, const std::string& path, bool isGame,
             const std::string& fullPath, int nresults) {
    if (LoadChunk(L, data, size, path, isGame) != LUA_OK) {
        const std::string message = ErrorText(L, -1);
        lua_pop(L, 1);
        Fatal(message);
        PushNils(L, nresults);
        return;
    }
    lua_pushcfunction(L, cv_lua_panic);
    lua_insert(L, -2);
    const int handler = lua_gettop(L) - 1;

    // Globals the file assigns stay in its own table; reads fall back to the
    // globals of its kind of file.
    lua_newtable(L);
    lua_newtable(L);
    if (isGame)
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    else
        LuaSandbox::PushModsGlobals(L);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    if (!lua_setupvalue(L, -2, 1))
        lua_pop(L, 1);

    const int status = WatchedPcall(L, 0, nresults, handler);
    if (status != LUA_OK) {
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
            Log::InfoPrintf("lua error: %s\n", lua_tostring(L, -1));
        if (status == LUA_ERRMEM)
            Log::InfoPrintf("Memory allocation error in Lua cv_lua_dofile('%s')\n", fullPath.c_str());
        else if (status == LUA_ERRERR)
            Log::InfoPrintf("Error running error handler in cv_lua_dofile('%s')\n", fullPath.c_str());
        else if (status == LUA_ERRGCMM)
            Fatal("error in a __gc metamethod while running " + fullPath);
        lua_pop(L, 1);
        lua_remove(L, handler);
        PushNils(L, nresults);
        return;
    }
    lua_remove(L, handler);
}

int WatchedPcall(lua_State* L, int nargs, int nresults, int handler) {
    LuaScriptWatch watch(L);
    LuaMemoryLimit::ProtectedCall protectedCall(L);
    return lua_pcall(L, nargs, nresults, handler);
}

bool PushEngineMember(lua_State* L, int index, const char* name) {
    index = lua_absindex(L, index);
    if (!luaL_getmetafield(L, index, "__index"))
        return false;
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, index);
    lua_pushstring(L, name);
    if (WatchedPcall(L, 2, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool IsTableKey(lua_State* L, int index) {
    if (lua_isnil(L, index))
        return false;
    if (lua_type(L, index) != LUA_TNUMBER)
        return true;
    const lua_Number n = lua_tonumber(L, index);
    return n == n;
}

} // namespace Lua

int Lua::PushError(lua_State* L, const char* format, ...) {
    luaL_where(L, 1);
    va_list args;
    va_start(args, format);
    lua_pushvfstring(L, format, args);
    va_end(args);
    lua_concat(L, 2);
    return -1;
}

int cv_lua_checked_call(lua_State* L, int nargs, int nresults) {
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, cv_lua_traceback_handler);
    lua_insert(L, base);
    // A copy of the function names the script after a memory error, which
    // reaches no message handler, when no script level asked for the memory.
    lua_pushvalue(L, base + 1);
    lua_insert(L, base + 1);
    const int status = Lua::WatchedPcall(L, nargs, nresults, base);
    if (status == LUA_OK) {
        lua_remove(L, base + 1);
        lua_remove(L, base);
        return status;
    }
    const std::string text =
        status == LUA_ERRMEM ? LuaMemoryLimit::StopMessage(FunctionPlace(L, base + 1)) : ErrorText(L, -1);
    lua_settop(L, base - 1);
    if (LuaScriptWatch::ProgramEnding())
        Log::Warning("{}", text);
    else
        Lua::Fatal(text + "\n");
    if (nresults != LUA_MULTRET)
        PushNils(L, nresults);
    return status;
}

int cv_lua_traceback_handler(lua_State* L) {
    LuaFunctionNames::NameArgumentError(L, 1, 1);
    const std::string message = LuaRights::BorrowedText(L) + LuaErrorMessage(L, 1);
    Log::Debug("{}\n", message);
    Log::Debug("{}", LuaDebug::DumpStack(L, 1));
    luaL_traceback(L, L, message.c_str(), 1);
    return 1;
}

int cv_lua_panic(lua_State* L) {
    LuaFunctionNames::NameArgumentError(L, -1, 1);
    luaL_where(L, 0);
    std::string text = LuaRights::BorrowedText(L) + lua_tostring(L, -1);
    lua_pop(L, 1);
    text += LuaErrorMessage(L, -1);
    Log::Debug("{}\n", text);
    Log::Debug("{}", LuaDebug::DumpStack(L, 0));
    text += '\n';
    text += LuaDebug::Traceback(L, 0);
    text += '\n';
    Lua::Fatal(text);
    // Only a test's fatal handler returns: the text becomes the error value.
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int cv_lua_warn(lua_State* L, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Log::InfoPrintf("Lua Warning: %s\n", buffer);
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sln", &ar);
        Log::InfoPrintf("  [%d] %s:%d -- %s [%s]\n", level, LuaDebug::ShortSource(ar).c_str(), ar.currentline,
                        ar.name ? ar.name : "<unknown>", ar.what);
    }
    return 0;
}
