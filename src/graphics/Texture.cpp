/*
 * Computes the size of block-compressed mip levels, counting partly filled 4x4 blocks as whole
 * ones.
 */
#include "graphics/Texture.h"

namespace Graphics {

uint32_t CompressedLevelSize(TextureFormat format, uint32_t width, uint32_t height) {
    const uint32_t blockBytes = format == TEXTURE_DXT1 ? 8 : format == TEXTURE_DXT5 ? 16 : 0;
    // A 5x5 DXT1 level takes 2 x 2 blocks of 8 bytes, 32 in all.
    return ((height + 3) / 4) * ((width + 3) / 4) * blockBytes;
}

} // namespace Graphics
