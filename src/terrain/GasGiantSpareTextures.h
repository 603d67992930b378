#pragma once

#include "core/RefCounted.h"
#include "graphics/Texture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Graphics {
class Renderer;
}

namespace GasGiantJobs {

// Painted cube textures of gas giants that went away, kept for the next
// giant's graphics-card job. A software renderer spends 100-200 ms of one
// frame making a 1024-texel cube with its mip chain, most of it faulting in
// and zero-filling freshly mapped pages; taking a spare costs nothing. The
// job clears each face before its first band and remakes every mip level,
// so a spare comes out as a new texture would. Kept are only cubes of the
// painted textures' kind (NewCubeTexture with mipmaps) that nobody else
// references, up to a limit of texture memory. Owned by the gas giants from
// their Init to their Uninit; main thread only.
class SpareCubeTextures {
public:
    explicit SpareCubeTextures(uint64_t byteLimit);

    // A kept cube of size x size, or a new one when none is kept.
    RefCountedPtr<Graphics::Texture> Take(Graphics::Renderer* renderer, int size);
    // Keeps the texture when the reference handed in is its only one, it is
    // a painted cube and it fits under the limit; else lets it go.
    void Give(RefCountedPtr<Graphics::Texture> texture);
    // Makes new cubes of size x size until count of that size are kept or
    // the limit is reached.
    void MakeUpTo(Graphics::Renderer* renderer, int size, size_t count);
    // Lets every kept texture go.
    void Clear();
    size_t Count() const { return m_spares.size(); }

    // Texture memory of a painted cube of that size with its mip chain.
    static uint64_t CubeBytes(int size);

private:
    uint64_t m_byteLimit;
    uint64_t m_bytes = 0;
    std::vector<RefCountedPtr<Graphics::Texture>> m_spares;
};

} // namespace GasGiantJobs
