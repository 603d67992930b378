#pragma once

// A generated portrait as a texture for the UI: the face parts picked for a
// descriptor and seed, composed and uploaded into a texture of its own.
// Shared through reference counts (Lua holds one); main thread only.

#include "core/RefCounted.h"
#include "graphics/Texture.h"
#include "ui/face/FaceParts.h"

#include <imgui.h>

namespace Graphics {
class Renderer;
}

namespace CvGui {

class Face : public RefCounted {
public:
    // Seed 0 takes the current time in seconds.
    Face(Graphics::Renderer* renderer, FaceParts::FaceDescriptor face, uint32_t seed);

    uint32_t GetSeed() const { return m_seed; }
    const FaceParts::FaceDescriptor& GetDescriptor() const { return m_face; }
    Graphics::Texture* GetTexture() const { return m_texture.Get(); }
    // The face's extent inside its (power-of-two) texture.
    ImVec2 GetTextureSize() const;

private:
    uint32_t m_seed;
    FaceParts::FaceDescriptor m_face;
    RefCountedPtr<Graphics::Texture> m_texture;
};

} // namespace CvGui
