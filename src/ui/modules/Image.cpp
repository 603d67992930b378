#include "ui/modules/Image.h"

#include "core/FileSystem.h"
#include "graphics/TextureBuilder.h"

namespace CvGui {

Image::Image(Graphics::Renderer* renderer, const std::string& filename) {
    // The builder and the cache take the name as given: refuse names that
    // would reach outside the game data before either sees them.
    FileSystem::JoinPathBelow("", filename);
    Graphics::TextureBuilder builder(filename, Graphics::LINEAR_CLAMP, false, true, true, false, false,
                                     Graphics::TEXTURE_2D, 1);
    m_texture.Reset(builder.GetOrCreateTexture(renderer, "ui"));
}

ImVec2 Image::GetSize() const {
    const Graphics::TextureDescriptor& d = m_texture->GetDescriptor();
    return ImVec2(d.dataSize.x * d.texSize.x, d.dataSize.y * d.texSize.y);
}

ImVec2 Image::GetUv() const {
    const Graphics::TextureDescriptor& d = m_texture->GetDescriptor();
    return ImVec2(d.texSize.x, d.texSize.y);
}

} // namespace CvGui
