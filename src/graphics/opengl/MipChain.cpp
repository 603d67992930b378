#include "graphics/opengl/MipChain.h"

#include <algorithm>

namespace Graphics::OGL::MipChain {

namespace {
constexpr uint32_t kMaxSide = 64;

bool IsPowerOfTwo(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}
} // namespace

bool Fits(uint32_t width, uint32_t height) {
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && width <= kMaxSide && height <= kMaxSide;
}

std::vector<uint8_t> Halve(const uint8_t* texels, uint32_t width, uint32_t height, uint32_t channels) {
    const uint32_t w = std::max(width / 2, 1u), h = std::max(height / 2, 1u);
    // The step to the second texel above along each side; 0 along a side
    // that stays 1, whose texel then counts twice, which keeps the mean.
    // Pairs are averaged along rows first, then the two rows, each mean
    // rounded half up, as a bilinear filter halfway between texels does.
    const uint32_t dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    std::vector<uint8_t> out(size_t(w) * h * channels);
    const auto mean = [](uint32_t a, uint32_t b) { return (a + b + 1) / 2; };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                const auto at = [&](uint32_t sx, uint32_t sy) {
                    return uint32_t(texels[(size_t(sy) * width + sx) * channels + c]);
                };
                const uint32_t sx = x * (dx + 1), sy = y * (dy + 1);
                const uint32_t top = mean(at(sx, sy), at(sx + dx, sy));
                const uint32_t bottom = mean(at(sx, sy + dy), at(sx + dx, sy + dy));
                out[(size_t(y) * w + x) * channels + c] = uint8_t(mean(top, bottom));
            }
    return out;
}

} // namespace Graphics::OGL::MipChain
