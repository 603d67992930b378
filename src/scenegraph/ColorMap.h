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
// (primary, secondary, trim). The texture is made on the first Generate and
// later only re-uploaded. Main thread only.
class ColorMap {
public:
    using Texels = std::array<uint8_t, 48>;

    void Generate(Graphics::Renderer* renderer, Color4ub primary, Color4ub secondary, Color4ub trim);
    // Linear sampling when true, nearest-texel otherwise.
    void SetSmooth(bool smooth);
    bool IsSmooth() const { return m_smooth; }
    Graphics::Texture* GetTexture() const { return m_texture.Get(); }

    // The texels, alpha dropped.
    static Texels MakeTexels(Color4ub primary, Color4ub secondary, Color4ub trim);

private:
    bool m_smooth = true;
    RefCountedPtr<Graphics::Texture> m_texture;
};

} // namespace SceneGraph
