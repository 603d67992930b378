/*
 * Builds the library side of a Lua state: Lua::OpenStandardLibs opens the libraries, then removes
 * or replaces entries of the globals and of the io, math, debug and string tables. The helpers
 * that change io, math and debug work on the table on top of the stack and leave it there, so the
 * caller pushes it before and pops it after. io.lines opens its file through the same checked
 * function as io.open, and the iterator it returns carries the file and its state in upvalues.
 * LuaSandbox::Open runs last, when the tables already hold their replacements.
 */
#include <string>

#include "core/Log.h"
#include "lua/LuaDebug.h"
#include "lua/LuaFileSystem.h"
#include "lua/LuaFunctionNames.h"
#include "lua/LuaManager.h"
#include "lua/LuaModules.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaSetMetatable.h"
#include "lua/LuaStringPatterns.h"
#include "lua/LuaStringRep.h"
#include "lua/LuaUtilLibrary.h"

// The standard libraries as scripts see them: no operating-system library,
// no loading of code from strings, files only through the checked open; what
// mods' scripts see of them is LuaSandbox's.

namespace {

// Collects the converted arguments above the "tostring" function, then joins them into one line.
// For print(1, 2), n is 2, "tostring" sits at 3, and "1", tab, "2", newline fill 4 to 7, so 7 - 2
// - 1 = 4 values are joined.
int l_print(lua_State* L) {
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // The global is looked up at each call, so a script may have put its own function there,
        // which can return anything.
        if (!lua_isstring(L, -1))
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) {
            lua_pushliteral(L, "\t");
            lua_insert(L, -2);
        }
    }
    lua_pushliteral(L, "\n");
    lua_concat(L, lua_gettop(L) - n - 1);
    // The length is taken along so that zero bytes inside the text do not cut it short.
    size_t len = 0;
    const char* line = lua_tolstring(L, -1, &len);
    Log::Info("{}", std::string_view(line, len));
    return 0;
}

// Numbers count as strings here; a missing argument or a value of another type is ignored without
// an error.
int LogIfString(lua_State* L, Log::Severity level) {
    if (lua_gettop(L) >= 1 && lua_isstring(L, 1))
        Log::GetLog().Write(level, lua_tostring(L, 1));
    return 0;
}

int l_logWarning(lua_State* L) {
    return LogIfString(L, Log::Severity::Warning);
}
int l_logVerbose(lua_State* L) {
    return LogIfString(L, Log::Severity::Verbose);
}

// io.lines(path, formats...): reads the file opened through the checked open
// and closes it at its end.
int l_lines_step(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    // The second upvalue is true while the file is open. Once it is false, further calls return
    // nothing and leave the closed file alone.
    if (lua_toboolean(L, lua_upvalueindex(2)) == 0)
        return 0;
    const int formats = int(lua_tointeger(L, lua_upvalueindex(3)));
    lua_getfield(L, -1, "read");
    lua_insert(L, -2);
    for (int i = 1; i <= formats; ++i)
        lua_pushvalue(L, lua_upvalueindex(3 + i));
    // What lies below the pushed function belongs to the caller. With 2 arguments from a "for"
    // loop and 1 format, the top is 5 and base is 5 - 1 - 2 = 2, so results start at 3.
    const int base = lua_gettop(L) - formats - 2;
    lua_call(L, formats + 1, LUA_MULTRET);
    const int results = lua_gettop(L) - base;
    if (results > 0 && !lua_isnil(L, base + 1))
        return results;
    // The flag is cleared before "close" is called, so the iterator counts as finished even if
    // that call raises an error.
    lua_settop(L, base);
    lua_pushboolean(L, 0);
    lua_replace(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_getfield(L, -1, "close");
    lua_insert(L, -2);
    lua_call(L, 1, 0);
    return 0;
}

// Calls io.open, which asks who calls: an asker for the carrier it needs.
int l_lines(LuaRights::Asker L) {
    const int formats = lua_gettop(L) - 1;
    luaL_checkstring(L, 1);
    // The closure holds three values of its own besides the formats, and Lua allows at most 255
    // upvalues. The path is argument 1, so the 251st format is argument 252.
    luaL_argcheck(L, formats <= 250, 252, "too many arguments");
    lua_pushcfunction(L, LuaRights::Asking<LuaFileSystem::l_open>);
    lua_pushvalue(L, 1);
    lua_pushliteral(L, "r");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2))
        return luaL_error(L, "%s", lua_tostring(L, -1));
    // Drops the second result of the open, leaving the file as the first upvalue; the flag, the
    // count and the formats must follow in the order l_lines_step reads them.
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    lua_pushinteger(L, formats);
    for (int i = 2; i <= formats + 1; ++i)
        lua_pushvalue(L, i);
    lua_pushcclosure(L, l_lines_step, 3 + formats);
    return 1;
}

int l_enabledmode(lua_State* L) {
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "debug_enabled");
    return 0;
}

int l_disabledmode(lua_State* L) {
    lua_pushboolean(L, 0);
    lua_setfield(L, LUA_REGISTRYINDEX, "debug_enabled");
    return 0;
}

// Gives nil, not false, as long as nothing has set the registry field.
int l_dmodeenabled(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "debug_enabled");
    return 1;
}

// A null light userdata is not nil: it is true in a condition and can be stored in a table.
int l_makenull(lua_State* L) {
    lua_pushlightuserdata(L, nullptr);
    return 1;
}

// The newline is added only after a message that is not empty. A message that is neither a string
// nor a number raises an argument error.
int l_traceback(lua_State* L) {
    const char* message = luaL_optstring(L, 1, "");
    const int level = luaL_optint(L, 2, 1);
    std::string text = message;
    if (!text.empty())
        text += "\n";
    text += LuaDebug::Traceback(L, level);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int l_dumpstack(lua_State* L) {
    const int level = luaL_optint(L, 1, 1);
    const std::string text = LuaDebug::DumpStack(L, level);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Expects the library table on top of the stack. The function becomes the first upvalue of
// cv_lua_game_only, which is what scripts find under the name.
void SetProtected(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushcfunction(L, function);
    lua_pushcclosure(L, cv_lua_game_only, 1);
    lua_setfield(L, -2, name);
}

// Debug functions that reach into other functions' upvalues and locals, the
// registry, metatables or hooks: only the game's scripts get them.
const char* const s_gameDebugFunctions[] = {
    "debug",   "gethook",  "getlocal",     "getmetatable", "getregistry",  "getupvalue", "getuservalue",
    "sethook", "setlocal", "setmetatable", "setupvalue",   "setuservalue", "upvalueid",  "upvaluejoin",
};

void SandboxDebug(lua_State* L) {
    for (const char* name : s_gameDebugFunctions) {
        lua_getfield(L, -1, name);
        // A name the library does not have gives nil here, which is popped instead of being
        // wrapped.
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, cv_lua_game_only, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    SetProtected(L, "enabledmode", l_enabledmode);
    SetProtected(L, "disabledmode", l_disabledmode);
    const luaL_Reg open[] = {
        {"dmodeenabled", l_dmodeenabled}, {"makenull", l_makenull}, {"traceback", l_traceback},
        {"dumpstack", l_dumpstack},       {nullptr, nullptr},
    };
    luaL_setfuncs(L, open, 0);
}

void SandboxIo(lua_State* L) {
    // The library's own open must be handed to LuaFileSystem before the field is overwritten
    // below, since it is read from that field.
    lua_getfield(L, -1, "open");
    LuaFileSystem::SetLuaIoOpen(lua_tocfunction(L, -1));
    lua_pop(L, 1);
    lua_pushcfunction(L, LuaRights::Asking<LuaFileSystem::l_open>);
    lua_setfield(L, -2, "open");
    lua_pushcfunction(L, LuaRights::Asking<l_lines>);
    lua_setfield(L, -2, "lines");
    for (const char* name : {"popen", "input", "output", "tmpfile", "stdout", "stderr"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
}

void SandboxMath(lua_State* L) {
    lua_pushnil(L);
    lua_setfield(L, -2, "random");
    lua_pushnil(L);
    lua_setfield(L, -2, "randomseed");
    // The added names are the same functions as the library's: deg2rad(180) gives pi, as rad(180)
    // does.
    lua_getfield(L, -1, "rad");
    lua_setfield(L, -2, "deg2rad");
    lua_getfield(L, -1, "deg");
    lua_setfield(L, -2, "rad2deg");
}

} // namespace

void Lua::OpenStandardLibs(lua_State* L) {
    const luaL_Reg libraries[] = {
        {"_G", luaopen_base},
        {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_BITLIBNAME, luaopen_bit32},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},
        {LUA_IOLIBNAME, luaopen_io},
        {"util", LuaUtil::OpenLibrary},
        {"package", LuaModules::OpenPackageLib},
    };
    for (const luaL_Reg& library : libraries) {
        // The last argument also makes the library a global. The call leaves the library on the
        // stack, hence the pop.
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }

    // These come from the base library, so they can be cleared only after it has been opened.
    for (const char* name : {"dofile", "loadfile", "load", "loadstring"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_register(L, "print", l_print);
    lua_register(L, "logWarning", l_logWarning);
    lua_register(L, "logVerbose", l_logVerbose);
    LuaSetMetatable::Install(L);
    lua_pushglobaltable(L);
    LuaFunctionNames::Install(L);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_IOLIBNAME);
    SandboxIo(L);
    lua_pop(L, 1);
    lua_getglobal(L, LUA_MATHLIBNAME);
    SandboxMath(L);
    lua_pop(L, 1);
    lua_getglobal(L, LUA_DBLIBNAME);
    SandboxDebug(L);
    lua_pop(L, 1);
    // Strings find their methods in this same table, so s:find(...) reaches the replacements too.
    lua_getglobal(L, LUA_STRLIBNAME);
    LuaStringPatterns::Install(L);
    LuaStringRep::Install(L);
    lua_pop(L, 1);
    LuaSandbox::Open(L, LuaModules::AddModLoaders);
}
