#pragma once

#include <cmath>
#include <cstdint>

#include <lua.hpp>

namespace Lua {

// The number at a stack index truncated towards zero to a 64-bit integer.
// Numbers beyond the 64-bit range keep their low 64 bits (as the shifts and
// 32-bit views of their users wrap anyway); NaN and infinities have no
// integer value and raise an argument error instead of converting with
// undefined behaviour.
inline int64_t CheckTruncatedInteger(lua_State* L, int index) {
    const double x = std::trunc(double(luaL_checknumber(L, index)));
    if (!std::isfinite(x))
        luaL_argerror(L, index, "number has no integer representation");
    constexpr double twoTo63 = 9223372036854775808.0;
    if (x >= -twoTo63 && x < twoTo63)
        return int64_t(x);
    // |x| >= 2^63 is a multiple of 2^11, so these steps are exact.
    double low = std::fmod(x, 2.0 * twoTo63);
    if (low < 0)
        low += 2.0 * twoTo63;
    return int64_t(uint64_t(low));
}

} // namespace Lua
