/*
 * Converts a JSON tree into nested Lua tables and plain values. LuaPush first measures the nesting
 * with JsonNestsDeeperThan, which keeps its own work list instead of recursing, so that a very
 * deep document cannot exhaust the C stack there. Only then does PushValue run, calling itself
 * once per level and leaving one value on the stack.
 */
#include "bindings/LuaJsonValue.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

void PushValue(lua_State* L, const Json& value) {
    // Each open level keeps its table and a key on the Lua stack while the child is converted, so
    // deep values outgrow the slots a C function starts with.
    luaL_checkstack(L, 20, "JSON value nested too deeply");
    switch (value.type()) {
    case Json::value_t::boolean:
        lua_pushboolean(L, value.get<bool>());
        break;
    case Json::value_t::number_integer:
        lua_pushinteger(L, lua_Integer(value.get<int64_t>()));
        break;
    // Above the signed range an integer would arrive negative: a number
    // keeps its size.
    case Json::value_t::number_unsigned: {
        const uint64_t n = value.get<uint64_t>();
        // 9223372036854775807 still goes as an integer; 9223372036854775808 goes as a number,
        // which may round the low digits of such values.
        if (n > uint64_t(INT64_MAX))
            lua_pushnumber(L, lua_Number(n));
        else
            lua_pushinteger(L, lua_Integer(n));
        break;
    }
    case Json::value_t::number_float:
        lua_pushnumber(L, value.get<double>());
        break;
    case Json::value_t::string: {
        const std::string& text = value.get_ref<const std::string&>();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case Json::value_t::array: {
        lua_createtable(L, int(value.size()), 0);
        int index = 0;
        for (const Json& element : value) {
            // The index advances for null elements too, so [1,null,3] fills keys 1 and 3 and
            // leaves key 2 unset. A null object member likewise leaves no key.
            lua_pushinteger(L, ++index);
            PushValue(L, element);
            lua_settable(L, -3);
        }
        break;
    }
    case Json::value_t::object: {
        lua_createtable(L, 0, int(value.size()));
        for (const auto& [name, member] : value.items()) {
            lua_pushlstring(L, name.data(), name.size());
            PushValue(L, member);
            lua_settable(L, -3);
        }
        break;
    }
    default:
        lua_pushnil(L);
        break; // null, binary, discarded
    }
}

} // namespace

bool JsonNestsDeeperThan(const Json& value, int levels) {
    std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        // The pair is copied out, since the pushes below may overwrite or move its slot.
        const auto [json, depth] = pending.back();
        pending.pop_back();
        if (!json->is_structured())
            continue;
        // Depth counts the containers around this one. With levels 1, [5] passes (0 + 1), but the
        // inner array of [[5]] makes 1 + 1 and answers true. Empty containers count, scalars do
        // not.
        if (depth + 1 > levels)
            return true;
        for (const Json& child : *json)
            pending.emplace_back(&child, depth + 1);
    }
    return false;
}

void LuaPush(lua_State* L, const Json& value) {
    if (JsonNestsDeeperThan(value, maxLuaJsonDepth))
        luaL_error(L, "JSON value nested more than %d levels deep", maxLuaJsonDepth);
    PushValue(L, value);
}
