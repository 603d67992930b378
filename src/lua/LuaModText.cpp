#include "lua/LuaModText.h"

#include <vector>

namespace {

constexpr unsigned kCodePoints = 0x110000;

std::vector<bool>& Brought() {
    static std::vector<bool> brought(kCodePoints);
    return brought;
}

// The code point of the UTF-8 sequence at text (length left), and its length
// in bytes; a malformed sequence answers its first byte alone, no character.
unsigned Decode(const unsigned char* text, size_t left, size_t& length) {
    const unsigned char lead = text[0];
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    length = 1;
    if (extra == 0 || size_t(extra) >= left)
        return kCodePoints;
    unsigned c = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return kCodePoints;
        c = (c << 6) | (text[i] & 0x3F);
    }
    length = size_t(extra) + 1;
    return c;
}

} // namespace

namespace LuaModText {

void Note(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return;
    size_t size = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(lua_tolstring(L, index, &size));
    for (size_t i = 0; i < size;) {
        if (text[i] < 0x80) {
            ++i;
            continue;
        }
        size_t length = 1;
        const unsigned c = Decode(text + i, size - i, length);
        if (c < kCodePoints)
            Brought()[c] = true;
        i += length;
    }
}

bool IsModCharacter(unsigned codePoint) {
    return codePoint < kCodePoints && Brought()[codePoint];
}

} // namespace LuaModText
