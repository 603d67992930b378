#pragma once

// Making a band of rows of one mip level from the level above with the
// driver's linear blit: halving sides, each texel is sampled halfway between
// the two or four above it, the mean the driver's own mipmap generation
// gives. Unlike generating a whole chain at once, a band bounds the work of
// one call, so a large texture's chain can be spread over frames. Main
// thread, with the texture's context current.

#include <cstdint>

namespace Graphics::OGL::MipRowsBlit {

struct Level {
    uint32_t width;
    uint32_t height;
};

// Fills rows [firstRow, firstRow + rows) of `level` (at least 1) of the
// image `imageTarget` (GL_TEXTURE_2D or a cube face) of the texture from
// level - 1; `above` and `below` are the two levels' sizes, the rows already
// clipped to `below`. The framebuffer bindings and the scissor test found
// are restored.
void Fill(uint32_t imageTarget, uint32_t texture, uint32_t level, Level above, Level below, uint32_t firstRow,
          uint32_t rows);

} // namespace Graphics::OGL::MipRowsBlit
