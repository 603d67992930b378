#include "lua/LuaStringRep.h"

#include <cstring>
#include <limits>

namespace {

// string.rep(s, n [, sep]): n copies of s with sep between them; the count
// is cut toward zero, and below one (or NaN) gives the empty string.
int l_rep(lua_State* L) {
    size_t length = 0, separatorLength = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    const char* separator = luaL_optlstring(L, 3, "", &separatorLength);
    // A result stays below half the address space, so that no count of
    // bytes held overflows.
    constexpr size_t most = std::numeric_limits<size_t>::max() / 2;
    if (!(count >= 1) || length + separatorLength == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Copies past what memory can hold are not counted exactly: any such
    // count is too large.
    const size_t copies = count < 0x1p62 ? size_t(count) : size_t(1) << 62;
    if (length > most - separatorLength || length + separatorLength > most / copies)
        return luaL_error(L, "resulting string too large");
    const size_t total = copies * length + (copies - 1) * separatorLength;
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(L, &buffer, total);
    for (size_t i = 0; i < copies; ++i) {
        if (i > 0 && separatorLength > 0) {
            std::memcpy(out, separator, separatorLength);
            out += separatorLength;
        }
        std::memcpy(out, text, length);
        out += length;
    }
    luaL_pushresultsize(&buffer, total);
    return 1;
}

} // namespace

void LuaStringRep::Install(lua_State* L) {
    lua_pushcfunction(L, l_rep);
    lua_setfield(L, -2, "rep");
}
