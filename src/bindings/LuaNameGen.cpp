#include "bindings/LuaNameGen.h"

#include "core/EnumStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaManager.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaRun.h"
#include "lua/LuaScriptWatch.h"

#include <lua.hpp>

#include <string>

namespace {

const char SCRIPT[] = "namegen/NameGen.lua";

lua_State* s_state = nullptr;
int s_bodyName = LUA_NOREF;
// Set once a call was stopped by the script watch or the memory bound: each
// later one would likely take as long again, holding up the galaxy's
// workers, so the script is not called again.
bool s_retired = false;

Random* RandomOf(lua_State* L) {
    return static_cast<Random*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// rand:Integer(min, max), both included.
int l_integer(lua_State* L) {
    const lua_Integer lo = luaL_checkinteger(L, 2);
    const lua_Integer hi = luaL_checkinteger(L, 3);
    if (hi < lo)
        return luaL_error(L, "Max must be bigger than min in random number range");
    lua_pushinteger(L, lo + lua_Integer(RandomOf(L)->Int32() % uint64_t(hi - lo + 1)));
    return 1;
}

// rand:Number(): in [0, 1).
int l_number(lua_State* L) {
    lua_pushnumber(L, RandomOf(L)->NextUnit());
    return 1;
}

void SetField(lua_State* L, const char* key, const char* value) {
    lua_pushstring(L, value ? value : "");
    lua_setfield(L, -2, key);
}

void PushBody(lua_State* L, const SystemBody& body) {
    lua_newtable(L);
    SetField(L, "name", body.name.c_str());
    SetField(L, "type", EnumStrings::GetString("BodyType", body.type));
    SetField(L, "superType", EnumStrings::GetString("BodySuperType", body.GetSuperType()));
    SetField(L, "parentName", body.GetParent() ? body.GetParent()->name.c_str() : "");
    lua_pushnumber(L, body.population.AsDouble());
    lua_setfield(L, -2, "population");
    lua_pushinteger(L, lua_Integer(body.GetPath().bodyIndex));
    lua_setfield(L, -2, "index");
}

// The error on top of the stack of a call that failed, or the memory
// bound's message naming the script's line.
std::string FailureText(lua_State* L, int status) {
    if (status == LUA_ERRMEM)
        return LuaMemoryLimit::StopMessage(SCRIPT);
    const char* text = lua_tostring(L, -1);
    return text ? text : "?";
}

std::string BodyName(const SystemBody& body, Random& rng) {
    if (s_retired)
        return BodyNameGenerator::FALLBACK_NAME;
    lua_State* L = s_state;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s_bodyName);
    PushBody(L, body);
    lua_newtable(L);
    lua_pushlightuserdata(L, &rng);
    lua_pushcclosure(L, l_integer, 1);
    lua_setfield(L, -2, "Integer");
    lua_pushlightuserdata(L, &rng);
    lua_pushcclosure(L, l_number, 1);
    lua_setfield(L, -2, "Number");
    std::string name = BodyNameGenerator::FALLBACK_NAME;
    const int status = Lua::WatchedPcall(L, 2, 1, 0);
    if (status == LUA_OK) {
        if (lua_type(L, -1) == LUA_TSTRING)
            name = lua_tostring(L, -1);
    } else {
        // A call cut short because the program is ending is no fault of the
        // script: the names are dropped with the galaxy, and a clean end warns
        // of nothing.
        const Log::Severity severity =
            LuaScriptWatch::ProgramEnding() ? Log::Severity::Info : Log::Severity::Warning;
        const std::string failure = FailureText(L, status);
        Log::LogV(severity, "NameGen.BodyName failed: {}\n", fmt::make_format_args(failure));
        if (status == LUA_ERRMEM || LuaScriptWatch::Stopped()) {
            s_retired = true;
            Log::LogV(severity, "NameGen.BodyName is not called again: later bodies are named \"{}\"\n",
                      fmt::make_format_args(BodyNameGenerator::FALLBACK_NAME));
        }
    }
    lua_settop(L, top);
    return name;
}

} // namespace

void LuaNameGen::Init() {
    if (s_state)
        return;
    lua_State* L = LuaMemoryLimit::NewState();
    Lua::OpenStandardLibs(L);
    cv_lua_dofile_path(L, SCRIPT, 1);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "BodyName");
        if (lua_isfunction(L, -1))
            s_bodyName = luaL_ref(L, LUA_REGISTRYINDEX);
        else
            lua_pop(L, 1);
    }
    lua_settop(L, 0);
    s_state = L;
    if (s_bodyName != LUA_NOREF)
        BodyNameGenerator::SetGenerator(BodyName);
}

void LuaNameGen::Uninit() {
    if (!s_state)
        return;
    BodyNameGenerator::SetGenerator(nullptr);
    lua_close(s_state);
    s_state = nullptr;
    s_bodyName = LUA_NOREF;
    s_retired = false;
}
