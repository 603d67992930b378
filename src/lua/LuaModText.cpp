/*
 * Keeps one flag per Unicode code point, which Note sets for the characters of a text and
 * IsModCharacter reads; no flag is ever cleared.
 */
#include "lua/LuaModText.h"

#include <string_view>
#include <vector>

#include "core/Utf8.h"

namespace {

constexpr unsigned kCodePoints = 0x110000;

std::vector<bool>& Brought() {
    static std::vector<bool> brought(kCodePoints);
    return brought;
}

} // namespace

namespace LuaModText {

void Note(lua_State* L, int index) {
    // Numbers are left alone too: lua_tolstring would turn them into strings in place on the
    // caller's stack.
    if (lua_type(L, index) != LUA_TSTRING)
        return;
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    for (std::string_view rest(text, size); !rest.empty();) {
        const Utf8::Decoded decoded = Utf8::Decode(rest);
        if (decoded.valid && decoded.codePoint >= 0x80)
            Brought()[decoded.codePoint] = true;
        rest.remove_prefix(decoded.length);
    }
}

bool IsModCharacter(unsigned codePoint) {
    return codePoint < kCodePoints && Brought()[codePoint];
}

} // namespace LuaModText
