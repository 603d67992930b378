#pragma once

// A picture from a game-data image file as a texture for ImGui image calls.
// The texture is shared through the renderer's cache under the type "ui" and
// the file name, so two Images of one file share it; the cache keeps it after
// the Image is gone. Shared through reference counts (Lua holds one); main
// thread only.

#include "core/RefCounted.h"
#include "graphics/Texture.h"

#include <imgui.h>

#include <string>

namespace Graphics {
class Renderer;
}

namespace CvGui {

class Image : public RefCounted {
public:
    // Unreadable files get the texture builder's fallback image. Throws
    // std::invalid_argument for a name that leaves the game data ("..",
    // a leading "/").
    Image(Graphics::Renderer* renderer, const std::string& filename);

    Graphics::Texture* GetTexture() const { return m_texture.Get(); }
    // Pixel size: the data size times the texture coordinate extent.
    ImVec2 GetSize() const;
    // The image's extent inside its (power-of-two) texture.
    ImVec2 GetUv() const;

private:
    RefCountedPtr<Graphics::Texture> m_texture;
};

} // namespace CvGui
