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
    return uint8_t(uint32_t(int32_t(v)));
}
} // namespace

Color4ub Color4ub::Shade(float x) const {
    const float f = 1.f - x;
    return {LowByte(r * f), LowByte(g * f), LowByte(b * f), a};
}

Color4ub Color4ub::Tint(float x) const {
    return {LowByte((255 - r) * x + r), LowByte((255 - g) * x + g), LowByte((255 - b) * x + b), a};
}

Color4ub Color4ub::Opacity(float x) const {
    return {r, g, b, x <= 1.f ? LowByte(x * 255.f) : LowByte(x)};
}
