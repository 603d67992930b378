/*
 * Gives scripts a small table of helpers: trimming text, repeatable pseudo-random numbers, and
 * conversion between calendar parts and game time. Each helper stands alone, keeps no state
 * between calls and raises a Lua error on arguments it cannot use. OpenLibrary builds the table
 * from the list at the end.
 */
#include "lua/LuaUtilLibrary.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/DateTime.h"
#include "core/Lookup3.h"

namespace {

int l_trim(lua_State* L) {
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    // With no space at either end the argument itself is returned, and no new string is made.
    if (len == 0 || (!std::isspace(static_cast<unsigned char>(text[0])) &&
                     !std::isspace(static_cast<unsigned char>(text[len - 1])))) {
        lua_pushvalue(L, 1);
        return 1;
    }
    size_t first = 0;
    while (first < len && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    // Stopping at first makes a text of nothing but spaces come out empty. For "  ab " first is 2
    // and last is 4, which leaves "ab".
    size_t last = len;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    lua_pushlstring(L, text + first, last - first);
    return 1;
}

int l_hash_random(lua_State* L) {
    const int nargs = lua_gettop(L);
    if (nargs < 1 || (lua_type(L, 1) != LUA_TNUMBER && lua_type(L, 1) != LUA_TSTRING))
        return luaL_error(L, "expected a string or a number for argument 1");
    // Both words go in as seeds and come out as the hash, so starting from zero makes equal inputs
    // give equal results. A number is hashed by the bytes of its double, so 1 and "1" differ.
    uint32_t pc = 0, pb = 0;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const double number = lua_tonumber(L, 1);
        hashlittle2(&number, sizeof(number), &pc, &pb);
    } else {
        size_t len = 0;
        const char* text = lua_tolstring(L, 1, &len);
        hashlittle2(text, len, &pc, &pb);
    }
    if (nargs == 1) {
        // 27 bits of pc and 26 of pb make a 53-bit integer, which a double holds exactly; divided
        // by 2^53 it falls in [0, 1). With pc 0x80000000 and pb 0 the result is 0.5.
        const double bits = double(pc >> 5) * 67108864.0 + double(pb >> 6);
        lua_pushnumber(L, bits / 9007199254740992.0);
        return 1;
    }
    if (nargs != 3)
        return luaL_error(L, "wrong number of arguments");
    const double mArg = luaL_checknumber(L, 2);
    const double nArg = luaL_checknumber(L, 3);
    // Bounds must fit 32 bits; the range checks below keep the casts defined.
    if (!(std::fabs(mArg) < 9.2e18) || !(std::fabs(nArg) < 9.2e18))
        return luaL_error(L, "arguments out of range for signed 32-bit int");
    // The casts cut toward zero, so 1.9 counts as 1. NaN was already refused by the negated
    // comparisons above.
    const int64_t m = static_cast<int64_t>(mArg);
    const int64_t n = static_cast<int64_t>(nArg);
    if (m > n)
        return luaL_error(L, "arguments invalid (m > n not allowed)");
    if (m < 0) {
        if (m < INT32_MIN || n > INT32_MAX)
            return luaL_error(L, "arguments out of range for signed 32-bit int");
    } else if (n > int64_t(UINT32_MAX)) {
        return luaL_error(L, "arguments out of range for unsigned 32-bit int");
    }
    const uint64_t bits = (uint64_t(pb) << 32) | pc;
    // The range checks keep span between 1 and 2^32, so the remainder never divides by zero. For 1
    // to 6 span is 6, and bits of 20 give 1 + 2 = 3.
    const uint64_t span = uint64_t(n - m) + 1;
    lua_pushnumber(L, double(m + int64_t(bits % span)));
    return 1;
}

int l_timePartsToGameTime(lua_State* L) {
    const int second = luaL_checkint(L, 6);
    const int minute = luaL_checkint(L, 5);
    const int hour = luaL_checkint(L, 4);
    const int day = luaL_checkint(L, 3);
    const int month = luaL_checkint(L, 2);
    const int year = luaL_checkint(L, 1);
    if (!Time::IsValidDateTime(year, month, day, hour, minute, second, 0))
        return luaL_error(L, "invalid date or time %d-%d-%d %d:%d:%d", year, month, day, hour, minute,
                          second);
    lua_pushnumber(L, Time::DateTime(year, month, day, hour, minute, second, 0).ToGameTime());
    return 1;
}

int l_gameTimeToTimeParts(lua_State* L) {
    const double gameTime = luaL_checknumber(L, 1);
    // Beyond this the microsecond count would overflow.
    if (!(std::fabs(gameTime) < 9.0e12))
        return luaL_error(L, "game time %f is out of range", gameTime);
    const Time::DateTime dateTime = Time::DateTime::FromGameTime(gameTime);
    int year, month, day, hour, minute, second;
    // The parts are returned in the order timePartsToGameTime takes them; a fraction of a second
    // is not returned.
    dateTime.GetDate(&year, &month, &day);
    dateTime.GetTime(&hour, &minute, &second, nullptr);
    for (int part : {year, month, day, hour, minute, second})
        lua_pushinteger(L, part);
    return 6;
}

int l_standardGameStartTime(lua_State* L) {
    lua_pushnumber(L, double(std::time(nullptr)) - 946684799.0);
    return 1;
}

const luaL_Reg s_utilFunctions[] = {
    {"trim", l_trim},
    {"hash_random", l_hash_random},
    {"timePartsToGameTime", l_timePartsToGameTime},
    {"gameTimeToTimeParts", l_gameTimeToTimeParts},
    {"standardGameStartTime", l_standardGameStartTime},
    {nullptr, nullptr},
};

} // namespace

namespace LuaUtil {

int OpenLibrary(lua_State* L) {
    // luaL_newlib sizes the table from the array's length, so the list must stay a true array,
    // closed by its null pair.
    luaL_newlib(L, s_utilFunctions);
    return 1;
}

} // namespace LuaUtil
