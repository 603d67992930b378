/*
 * Keeps a model's colours as a block of 48 bytes in memory and copies it to a small texture on
 * demand. Generate fills the bytes and raises a stale flag; GetTexture clears the flag and
 * uploads, so several colour changes between two draws cost one upload.
 */
#include "scenegraph/ColorMap.h"

#include "graphics/Renderer.h"

namespace SceneGraph {

ColorMap::Texels ColorMap::MakeTexels(Color4ub primary, Color4ub secondary, Color4ub trim) {
    Texels texels;
    const Color4ub colors[4] = {Color4ub(255, 255, 255), primary, secondary, trim};
    for (size_t i = 0; i < 16; i++) {
        // Four texels per colour: texel 5 takes colors[1], the primary, and fills bytes 15 to 17.
        const Color4ub& c = colors[i / 4];
        texels[i * 3] = c.r;
        texels[i * 3 + 1] = c.g;
        texels[i * 3 + 2] = c.b;
    }
    return texels;
}

void ColorMap::Generate(Graphics::Renderer* renderer, Color4ub primary, Color4ub secondary, Color4ub trim) {
    if (!renderer)
        return;
    m_renderer = renderer;
    m_texels = MakeTexels(primary, secondary, trim);
    m_stale = true;
}

Graphics::Texture* ColorMap::GetTexture() {
    // The flag is raised only by Generate, after it has stored a renderer, so m_renderer is set
    // whenever the code below runs.
    if (!m_stale)
        return m_texture.Get();
    m_stale = false;
    if (!m_texture) {
        const Graphics::TextureDescriptor descriptor{.format = Graphics::TEXTURE_RGB_888,
                                                     .dataSize = vector3f(16.0f, 1.0f, 1.0f),
                                                     .sampleMode = m_smooth ? Graphics::LINEAR_CLAMP
                                                                            : Graphics::NEAREST_CLAMP,
                                                     .generateMipmaps = true};
        m_texture.Reset(m_renderer->CreateTexture(descriptor));
    }
    m_texture->Update(m_texels.data(), vector2f(16.0f, 1.0f), Graphics::TEXTURE_RGB_888, 0);
    return m_texture.Get();
}

void ColorMap::SetSmooth(bool smooth) {
    m_smooth = smooth;
    if (m_texture)
        m_texture->SetSampleMode(smooth ? Graphics::LINEAR_CLAMP : Graphics::NEAREST_CLAMP);
}

} // namespace SceneGraph
