// The cube textures a gas giant's faces go into.
#include "graphics/Renderer.h"
#include "terrain/GasGiantJobs.h"

namespace GasGiantJobs {

Graphics::TextureDescriptor CubeTextureDescriptor(int size, bool mipmaps) {
    Graphics::TextureDescriptor desc;
    desc.format = Graphics::TEXTURE_RGBA_8888;
    desc.dataSize = vector3f(float(size), float(size), 1.0f);
    desc.texSize = vector2f(1.0f, 1.0f);
    desc.sampleMode = Graphics::LINEAR_CLAMP;
    desc.generateMipmaps = mipmaps;
    desc.allowCompression = false;
    desc.useAnisotropicFiltering = false;
    desc.type = Graphics::TEXTURE_CUBE_MAP;
    return desc;
}

RefCountedPtr<Graphics::Texture> NewCubeTexture(Graphics::Renderer* renderer, int size, bool mipmaps) {
    return RefCountedPtr<Graphics::Texture>(renderer->CreateTexture(CubeTextureDescriptor(size, mipmaps)));
}

} // namespace GasGiantJobs
