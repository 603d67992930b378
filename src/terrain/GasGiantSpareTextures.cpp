/*
 * Recycles cube textures through a list bounded by memory. Give admits a texture after checking
 * its references, kind and size in bytes; Take removes one of the wanted size or makes a new one.
 * Both count bytes with CubeBytes, so m_bytes stays the sum over the list.
 */
#include "terrain/GasGiantSpareTextures.h"

#include "terrain/GasGiantJobs.h"

#include <algorithm>
#include <utility>

namespace GasGiantJobs {

namespace {

bool SameTextureKind(const Graphics::TextureDescriptor& a, const Graphics::TextureDescriptor& b) {
    return a.format == b.format && a.dataSize == b.dataSize && a.texSize == b.texSize &&
           a.sampleMode == b.sampleMode && a.generateMipmaps == b.generateMipmaps &&
           a.allowCompression == b.allowCompression &&
           a.useAnisotropicFiltering == b.useAnisotropicFiltering && a.numberOfMipMaps == b.numberOfMipMaps &&
           a.type == b.type;
}

// The width alone is enough, since Give admits only textures matching a cube descriptor built from
// it.
int SpareSize(const Graphics::Texture& texture) {
    return int(texture.GetDescriptor().dataSize.x);
}

} // namespace

SpareCubeTextures::SpareCubeTextures(uint64_t byteLimit) : m_byteLimit(byteLimit) {}

RefCountedPtr<Graphics::Texture> SpareCubeTextures::Take(Graphics::Renderer* renderer, int size) {
    const auto spare = std::find_if(m_spares.begin(), m_spares.end(),
                                    [size](const auto& texture) { return SpareSize(*texture) == size; });
    if (spare == m_spares.end())
        return NewCubeTexture(renderer, size, true);
    // Moved out before the erase, which would otherwise drop the reference.
    RefCountedPtr<Graphics::Texture> texture = std::move(*spare);
    m_spares.erase(spare);
    m_bytes -= CubeBytes(size);
    return texture;
}

void SpareCubeTextures::Give(RefCountedPtr<Graphics::Texture> texture) {
    // The parameter itself holds the one reference allowed, so a caller must move its pointer in;
    // a copy makes the count 2 and nothing is kept.
    if (!texture || texture->GetRefCount() != 1)
        return;
    const int size = SpareSize(*texture);
    if (!SameTextureKind(texture->GetDescriptor(), CubeTextureDescriptor(size, true)))
        return;
    const uint64_t bytes = CubeBytes(size);
    if (m_bytes + bytes > m_byteLimit)
        return;
    m_bytes += bytes;
    m_spares.push_back(std::move(texture));
}

void SpareCubeTextures::Clear() {
    m_spares.clear();
    m_bytes = 0;
}

uint64_t SpareCubeTextures::CubeBytes(int size) {
    uint64_t texels = 0;
    // Halves down to 1, rounding down. Size 4 gives 16 + 4 + 1 = 21 texels, times 4 bytes and 6
    // faces = 504 bytes; sizes below 1 count as 1.
    for (uint64_t edge = uint64_t(std::max(size, 1));; edge /= 2) {
        texels += edge * edge;
        if (edge == 1)
            break;
    }
    return texels * 4 * 6;
}

} // namespace GasGiantJobs
