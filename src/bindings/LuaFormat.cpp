/*
 * Turns numbers from scripts into display texts by way of the engine's own formatting functions.
 * Each function reads its arguments, has the text built and pushes it through PushText.
 * Accelerations and masses go through PushTemplate, which fills a language template with one named
 * number. Register puts the functions into the core import table as "Format".
 */
#include "bindings/LuaFormat.h"

#include <cmath>
#include <string>

#include "core/FormatString.h"
#include "core/Lang.h"
#include "core/UnitFormats.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"

namespace {

// Every function reads its numbers before it builds a text, so that an
// argument error never jumps over a live std::string.
void PushText(lua_State* L, const std::string& text) {
    // The length is passed along, so the whole text is copied, even past a zero byte.
    lua_pushlstring(L, text.data(), text.size());
}

int l_date(lua_State* L) {
    const double t = luaL_checknumber(L, 1);
    PushText(L, FormatDate(t));
    return 1;
}

int l_date_only(lua_State* L) {
    const double t = luaL_checknumber(L, 1);
    PushText(L, FormatDateOnly(t));
    return 1;
}

int l_distance(lua_State* L) {
    const double metres = luaL_checknumber(L, 1);
    PushText(L, FormatDistance(metres, 2));
    return 1;
}

int l_duration(lua_State* L) {
    const double seconds = luaL_checknumber(L, 1);
    PushText(L, FormatDuration(seconds));
    return 1;
}

int l_money(lua_State* L) {
    // Hundredths truncated toward zero: 0.29 * 100 is 28.999... and gives 28.
    const double hundredths = std::trunc(luaL_checknumber(L, 1) * 100.0);
    // Only a real boolean counts here: with nil, a number or no second argument, the cents are
    // shown.
    const bool showCents = lua_isboolean(L, 2) ? lua_toboolean(L, 2) != 0 : true;
    PushText(L, FormatMoney(hundredths, showCents));
    return 1;
}

void PushTemplate(lua_State* L, const char* templ, const char* name, double value) {
    // A reference without a spec shows six significant digits.
    FormatArgT<double> arg(name, value, "g");
    // The array holds a pointer to the local arg, which lives until the text is built. The count
    // of 1 below must match its length.
    FormatArg* const args[] = {&arg};
    PushText(L, FormatString(templ, 1, args));
}

int l_accel_g(lua_State* L) {
    const double g = luaL_checknumber(L, 1);
    PushTemplate(L, Lang::NUMBER_G, "acceleration", g);
    return 1;
}

int l_mass_tonnes(lua_State* L) {
    const double t = luaL_checknumber(L, 1);
    PushTemplate(L, Lang::NUMBER_TONNES, "mass", t);
    return 1;
}

} // namespace

namespace LuaFormat {

void Register(lua_State* L) {
    static const luaL_Reg methods[] = {
        {"Date", l_date},
        {"DateOnly", l_date_only},
        {"Distance", l_distance},
        {"Duration", l_duration},
        {"Money", l_money},
        {"AccelG", l_accel_g},
        {"MassTonnes", l_mass_tonnes},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Format");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr);
    // The new object is on top with its key and the import table below it, hence -3. Restoring the
    // old top then clears what is left.
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaFormat
