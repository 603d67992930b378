#pragma once

// The levels below level 0 of a small uncompressed texture, made on the
// processor. Handing the driver finished levels costs it a copy each, where
// generating them can cost it a render pass per texture (tens of
// microseconds in a software renderer), which every ship's colour map paid
// when thousands were made at once. Any thread; no state.

#include <cstdint>
#include <vector>

namespace Graphics::OGL::MipChain {

// Whether a texture of that size has its levels made here: both sides powers
// of two, at most 64 x 64 texels. Larger ones are better left to the driver.
bool Fits(uint32_t width, uint32_t height);

// The level below one of width x height texels of `channels` 8-bit values,
// tightly packed: each side halved (1 stays 1), each texel the mean of the
// two or four above it as a bilinear filter halfway between them gives it,
// in 8 bits: along the row first, then across, each rounded half up.
std::vector<uint8_t> Halve(const uint8_t* texels, uint32_t width, uint32_t height, uint32_t channels);

} // namespace Graphics::OGL::MipChain
