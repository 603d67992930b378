#include "ship/ShipHold.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "core/FormatString.h"
#include "core/Lang.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "ship/Ship.h"

namespace {

// The most units a hold is counted in (Ship keeps its figures as int).
constexpr double MaxUnits = 2147483647.0;

// A property that is a whole number of units in [0, MaxUnits]; nullopt for
// anything else, 0 for an unset one when `unsetIsZero`.
std::optional<double> Units(const Ship& ship, const char* name, bool unsetIsZero) {
    const Property& value = ship.properties.GetEntry(StringName::Hash(name)).value;
    double units = -1.0;
    if (const double* d = std::get_if<double>(&value))
        units = *d;
    else if (const int64_t* i = std::get_if<int64_t>(&value))
        units = *i >= 0 && *i <= int64_t(MaxUnits) ? double(*i) : -1.0;
    else if (unsetIsZero && std::holds_alternative<std::monostate>(value))
        units = 0.0;
    if (!(units >= 0.0 && units <= MaxUnits) || std::trunc(units) != units)
        return std::nullopt;
    return units;
}

// The sum of the counts of the table at the top of the stack; nullopt when
// an entry is no whole count under a name (the stack is then left longer).
std::optional<double> CountsSum(lua_State* L) {
    double sum = 0.0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        const double count = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : -1.0;
        if (lua_type(L, -2) != LUA_TSTRING || !(count >= 0.0 && count <= MaxUnits) ||
            std::trunc(count) != count)
            return std::nullopt;
        sum += count;
        lua_pop(L, 1);
    }
    return sum;
}

} // namespace

namespace ShipHold {

bool FiguresHold(const Ship& ship) {
    const std::optional<double> size = Units(ship, "totalCargo", false);
    const std::optional<double> used = Units(ship, "usedCargo", true);
    return size && used && *used <= *size;
}

std::string FiguresText(const Ship& ship) {
    std::string text;
    for (const char* name : {"totalCargo", "usedCargo"}) {
        const Property& value = ship.properties.GetEntry(StringName::Hash(name)).value;
        std::string shown = "no number";
        if (const double* d = std::get_if<double>(&value))
            shown = fmt::format("{}", *d);
        else if (const int64_t* i = std::get_if<int64_t>(&value))
            shown = fmt::format("{}", *i);
        else if (std::holds_alternative<std::monostate>(value))
            shown = "unset";
        text += (text.empty() ? "\"" : ", \"") + std::string(name) + "\" = " + shown;
    }
    return text;
}

std::string FiguresTold(const Ship& ship) {
    const std::optional<double> size = Units(ship, "totalCargo", false);
    const std::optional<double> used = Units(ship, "usedCargo", true);
    if (!size || !used || *used <= *size)
        return {};
    FormatArgT<int64_t> usedArg("used", int64_t(*used));
    FormatArgT<int64_t> sizeArg("size", int64_t(*size));
    FormatArg* args[] = {&usedArg, &sizeArg};
    return FormatString(Lang::GAME_LOAD_HOLD_PAST_SIZE, 2, args);
}

bool CountsHold(const Ship& ship) {
    const std::optional<double> used = Units(ship, "usedCargo", true);
    if (!used)
        return false;
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    std::optional<double> sum = 0.0;
    if (LuaObjectBase::PushComponentTable(L, const_cast<Ship*>(&ship))) {
        lua_pushliteral(L, "cargo");
        lua_rawget(L, -2);
        if (lua_istable(L, -1))
            sum = CountsSum(L);
        else if (!lua_isnil(L, -1))
            sum = std::nullopt;
    }
    lua_settop(L, top);
    return sum && *sum == *used;
}

} // namespace ShipHold
