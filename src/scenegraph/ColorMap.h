#pragma once

#include "core/Color.h"
#include "core/RefCounted.h"
#include "graphics/Texture.h"

#include <array>
#include <cstdint>

namespace Graphics {
class Renderer;
}

namespace SceneGraph {

// A model's colour ramp, sampled by its pattern materials: a 16 x 1 RGB
// texture of four texels of white, then four each of the three colours
// (primary, secondary, trim). Generate only keeps the colours: the texture is
// made when first asked for and later only re-uploaded, when the colours
// changed, so that a model that is never drawn (most ships of a loaded game)
// costs no texture. Main thread only.
class ColorMap {
public:
    using Texels = std::array<uint8_t, 48>;

    // Nothing without a renderer.
    void Generate(Graphics::Renderer* renderer, Color4ub primary, Color4ub secondary, Color4ub trim);
    // Linear sampling when true, nearest-texel otherwise.
    void SetSmooth(bool smooth);
    bool IsSmooth() const { return m_smooth; }
    // The texture of the colours last generated, made or refreshed now when
    // they changed; null before the first Generate.
    Graphics::Texture* GetTexture();

    // The texels, alpha dropped.
    static Texels MakeTexels(Color4ub primary, Color4ub secondary, Color4ub trim);

private:
    bool m_smooth = true;
    bool m_stale = false;
    Graphics::Renderer* m_renderer = nullptr;
    Texels m_texels{};
    RefCountedPtr<Graphics::Texture> m_texture;
};

} // namespace SceneGraph
