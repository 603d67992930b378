/*
 * Does the colour arithmetic in float and narrows each channel back to a byte through one shared
 * conversion, which wraps instead of clamping. Hexadecimal colours are built from integers alone.
 */
#include "core/Color.h"

#include <cmath>
#include <cstdint>

namespace {
// Channel results are truncated towards zero and keep their low 8 bits.
// Out-of-range floats (NaN, huge factors) give 0 instead of undefined
// behaviour.
uint8_t LowByte(float v) {
    if (!(std::fabs(v) < 2147483648.f))
        return 0;
    // Going through int32_t keeps negative values defined: 300.7 gives 300 and then 44, -1.5 gives
    // -1 and then 255.
    return uint8_t(uint32_t(int32_t(v)));
}
} // namespace

Color4ub Color4ub::Shade(float x) const {
    const float f = 1.f - x;
    return {LowByte(r * f), LowByte(g * f), LowByte(b * f), a};
}

Color4ub Color4ub::Tint(float x) const {
    // With r = 55 and x = 0.5 this is 200 * 0.5 + 55 = 155.
    return {LowByte((255 - r) * x + r), LowByte((255 - g) * x + g), LowByte((255 - b) * x + b), a};
}

Color4ub Color4ub::Opacity(float x) const {
    // The two ranges meet abruptly: 1 gives alpha 255, while 2 gives alpha 2.
    return {r, g, b, x <= 1.f ? LowByte(x * 255.f) : LowByte(x)};
}

namespace {
uint8_t HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint8_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    return 0;
}
uint8_t HexByte(std::string_view hex, size_t at) {
    // "7f" gives 7 * 16 + 15 = 127.
    return uint8_t(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1]));
}
} // namespace

Color4ub Color4ub::FromHexString(std::string_view hex) {
    switch (hex.size()) {
    case 3:
        return {uint8_t(HexDigit(hex[0]) * 17), uint8_t(HexDigit(hex[1]) * 17),
                uint8_t(HexDigit(hex[2]) * 17)};
    case 6:
        return {HexByte(hex, 0), HexByte(hex, 2), HexByte(hex, 4)};
    case 8:
        return {HexByte(hex, 0), HexByte(hex, 2), HexByte(hex, 4), HexByte(hex, 6)};
    default:
        return {0, 0, 0, 255};
    }
}
