/*
 * Gives scripts random numbers drawn from an engine Random object. l_new chooses the seed and
 * creates the object; the other functions take it as argument 1, with up to two numbers after it.
 * They pick their form with lua_isnumber, so strings that read as numbers count as numbers there.
 */
#include "lua/LuaRand.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "core/Lookup3.h"
#include "core/Random.h"
#include "lua/LuaInteger.h"
#include "lua/LuaObject.h"

template <>
const char* LuaObject<Random>::s_type = "Rand";
template <>
const char* LuaObject<Random>::s_inherit = nullptr;

namespace LuaRand {

namespace {

const char* const RangeError = "Max must be bigger than min in random number range";

// A seed string's words: lookup3 over all but its last two bytes. Strings
// of fewer than two bytes hash as the empty string.
void SeedFromString(Random& rng, const char* text, size_t len) {
    // hashlittle2 reads both words as starting values before it writes the result to them, so they
    // must be zeroed for a string to give the same seed each time.
    uint32_t words[2] = {0, 0};
    hashlittle2(text, len >= 2 ? len - 2 : 0, &words[0], &words[1]);
    rng.seed(words, 2);
}

int l_new(lua_State* L) {
    // The seed is read before the generator exists, so that an error leaves
    // nothing behind.
    uint32_t seedWord = 0;
    // Decides by the actual type, so the string "42" is hashed as text and not read as the number
    // 42.
    const int type = lua_type(L, 1);
    if (type == LUA_TNONE || type == LUA_TNIL)
        seedWord = uint32_t(std::time(nullptr));
    else if (type == LUA_TNUMBER)
        seedWord = uint32_t(uint64_t(Lua::CheckTruncatedInteger(L, 1)));
    else if (type != LUA_TSTRING)
        return luaL_error(L, "seed must be a number or a string");

    Random* rng = new Random();
    if (type == LUA_TSTRING) {
        size_t len = 0;
        const char* text = lua_tolstring(L, 1, &len);
        SeedFromString(*rng, text, len);
    } else {
        rng->seed(seedWord);
    }
    LuaObject<Random>::PushToLua(L, rng);
    return 1;
}

Random* Self(lua_State* L) {
    return LuaObject<Random>::CheckFromLua(L, 1);
}

int32_t Bound(lua_State* L, int index) {
    // Keeps the low 32 bits as a signed value before the callers compare the range: 3000000000
    // becomes -1294967296, so as a max with min 0 it raises RangeError.
    return int32_t(uint32_t(uint64_t(Lua::CheckTruncatedInteger(L, index))));
}

int l_integer(lua_State* L) {
    Random* rng = Self(L);
    if (lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
        const int32_t min = Bound(L, 2), max = Bound(L, 3);
        if (min > max)
            return luaL_error(L, RangeError);
        lua_pushinteger(L, rng->Int32(min, max));
    } else if (lua_isnumber(L, 2)) {
        const int32_t max = Bound(L, 2);
        if (max < 0)
            return luaL_error(L, RangeError);
        lua_pushinteger(L, rng->Int32(0, max));
    } else {
        // Also reached when argument 2 is no number but argument 3 is; argument 3 is then ignored.
        lua_pushnumber(L, rng->Int32());
    }
    return 1;
}

int l_number(lua_State* L) {
    Random* rng = Self(L);
    double min = 0.0, max = 1.0;
    if (lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
        min = lua_tonumber(L, 2);
        max = lua_tonumber(L, 3);
    } else if (lua_isnumber(L, 2)) {
        max = lua_tonumber(L, 2);
    }
    // With a single number min stays 0, so a negative max ends here.
    if (min > max)
        return luaL_error(L, RangeError);
    lua_pushnumber(L, rng->Double(min, max));
    return 1;
}

int l_normal(lua_State* L) {
    Random* rng = Self(L);
    double mean = 0.0, stddev = 1.0;
    if (lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
        mean = lua_tonumber(L, 2);
        stddev = lua_tonumber(L, 3);
        if (stddev < 0)
            return luaL_error(L, "Standard deviation should not be negative.");
    } else if (lua_isnumber(L, 2)) {
        mean = lua_tonumber(L, 2);
    }
    lua_pushnumber(L, rng->Normal(mean, stddev));
    return 1;
}

// Multiplies uniforms until the product falls to e^-mean or below.
int l_poisson(lua_State* L) {
    Random* rng = Self(L);
    if (!lua_isnumber(L, 2))
        return luaL_error(L, "Error reading mean for Poisson");
    const double limit = std::exp(-double(lua_tonumber(L, 2)));
    double p = rng->NextUnit();
    lua_Number k = 0;
    // For mean 2 the limit is about 0.135: draws of 0.6, 0.5 and 0.3 give the products 0.6, 0.3
    // and 0.09, and the result is 2.
    while (p > limit) {
        p *= rng->NextUnit();
        k += 1;
    }
    lua_pushnumber(L, k);
    return 1;
}

} // namespace

void Register(lua_State*) {
    static const luaL_Reg methods[] = {
        {"New", l_new},       {"Integer", l_integer}, {"Number", l_number},
        {"Normal", l_normal}, {"Poisson", l_poisson}, {nullptr, nullptr},
    };
    LuaObjectBase::CreateClass(LuaObject<Random>::s_type, nullptr, methods, nullptr, nullptr);
}

} // namespace LuaRand
