/*
 * Builds the Engine module, through which scripts read clocks, the random generator, the UI
 * instance and the version, look up models and ask the program to quit. Register joins the
 * functions defined here with two null-ended lists defined elsewhere, and hands the combined list
 * and the attributes to one object. The attributes are computed by functions, so they give current
 * values when those run.
 */
#include "bindings/LuaEngine.h"

#include <chrono>
#include <vector>

#include <SDL.h>

#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "app/VersionReport.h"
#include "core/EnumStrings.h"
#include "core/OS.h"
#include "core/Random.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "ui/Instance.h"

namespace {

int l_attr_rand(lua_State* L) {
    // The generator is a global that must never be deleted: one reference
    // is held for the whole run, so that the wrapper's is never the last.
    static const bool held = (Cv::rng.IncRefCount(), true);
    (void)held;
    LuaObject<Random>::PushToLua(L, &Cv::rng);
    return 1;
}

int l_attr_ticks(lua_State* L) {
    // SDL counts these milliseconds in 32 bits, so the value wraps to 0 after about 49 days.
    lua_pushinteger(L, lua_Integer(SDL_GetTicks()));
    return 1;
}

int l_attr_time(lua_State* L) {
    lua_pushnumber(L, Cv::elapsedTime);
    return 1;
}

int l_attr_now_time(lua_State* L) {
    // The steady clock does not jump when the system time is changed, but its starting point is
    // arbitrary, so only differences between two readings mean something.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // Nanoseconds become milliseconds and then seconds: 2500000000 gives 2500 and then 2.5.
    lua_pushnumber(L, double(nanoseconds) / 1000000.0 / 1000.0);
    return 1;
}

int l_attr_frame_time(lua_State* L) {
    lua_pushnumber(L, Cv::frameTime);
    return 1;
}

int l_attr_cvgui(lua_State* L) {
    LuaObject<CvGui::Instance>::PushToLua(L, Cv::gui);
    return 1;
}

int l_attr_version(lua_State* L) {
    lua_pushstring(L, VersionText);
    return 1;
}

int l_quit(lua_State*) {
    // Posts a request for the application instead of ending the process from inside a script call.
    Cv::Request(Cv::AppRequest::Quit);
    return 0;
}

int l_get_enum_value(lua_State* L) {
    const char* enumName = luaL_checkstring(L, 1);
    const char* valueName = luaL_checkstring(L, 2);
    lua_pushinteger(L, EnumStrings::GetValue(enumName, valueName));
    return 1;
}

int l_can_browse_user_folder(lua_State* L) {
    lua_pushboolean(L, 1);
    return 1;
}

int l_open_browse_user_folder(lua_State*) {
    OS::OpenUserFolder();
    return 0;
}

// Frame profiling is not part of this program; scripts may still ask.
int l_request_profile_frame(lua_State*) {
    return 0;
}

// The cache's template of that name, or the placeholder "error" after the
// log line; one userdata per template.
int l_get_model(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    // The cache must exist before a lookup, so a script that asks too early gets a Lua error.
    if (!Cv::modelCache)
        return luaL_error(L, "Models are not loaded");
    LuaObject<SceneGraph::Model>::PushToLua(L, Cv::FindModel(name));
    return 1;
}

} // namespace

namespace LuaEngine {

void Register(lua_State* L) {
    // This list has no null entry because it is copied by its bounds; the end marker is added once
    // all three lists are joined.
    static const luaL_Reg services[] = {
        {"Quit", l_quit},
        {"GetEnumValue", l_get_enum_value},
        {"CanBrowseUserFolder", l_can_browse_user_folder},
        {"OpenBrowseUserFolder", l_open_browse_user_folder},
        {"RequestProfileFrame", l_request_profile_frame},
        {"GetModel", l_get_model},
    };
    static const luaL_Reg attrs[] = {
        {"rand", l_attr_rand},
        {"ticks", l_attr_ticks},
        {"time", l_attr_time},
        {"nowTime", l_attr_now_time},
        {"frameTime", l_attr_frame_time},
        {"cvgui", l_attr_cvgui},
        {"version", l_attr_version},
        {nullptr, nullptr},
    };
    std::vector<luaL_Reg> methods(std::begin(services), std::end(services));
    for (const luaL_Reg* setting = settingsFunctions; setting->name; ++setting)
        methods.push_back(*setting);
    for (const luaL_Reg* projection = projectionFunctions; projection->name; ++projection)
        methods.push_back(*projection);
    // The object is built from a bare pointer without a length, so this entry must come last. The
    // vector ends with Register, so nothing may keep a pointer into it.
    methods.push_back({nullptr, nullptr});

    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Engine");
    LuaObjectBase::CreateObject(methods.data(), attrs, nullptr);
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaEngine
