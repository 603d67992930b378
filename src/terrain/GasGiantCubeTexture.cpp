// The cube textures a gas giant's faces go into.
#include "graphics/Renderer.h"
#include "terrain/GasGiantJobs.h"

namespace GasGiantJobs {

// The edge length serves as both width and height. The mipmaps flag is read back from the
// descriptor by the card's job to decide whether it has levels to build.
Graphics::TextureDescriptor CubeTextureDescriptor(int size, bool mipmaps) {
    return {.dataSize = vector3f(float(size), float(size), 1.0f),
            .generateMipmaps = mipmaps,
            .allowCompression = false,
            .useAnisotropicFiltering = false,
            .type = Graphics::TEXTURE_CUBE_MAP};
}

RefCountedPtr<Graphics::Texture> NewCubeTexture(Graphics::Renderer* renderer, int size, bool mipmaps) {
    return RefCountedPtr<Graphics::Texture>(renderer->CreateTexture(CubeTextureDescriptor(size, mipmaps)));
}

} // namespace GasGiantJobs
