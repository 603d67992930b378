/*
 * Builds one portrait inside the constructor: the descriptor is completed from the seed, its parts
 * are drawn onto a surface in memory, and that surface is uploaded as a texture.
 */
#include "ui/face/Face.h"

#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "ui/Instance.h"

#include <ctime>

namespace CvGui {

Face::Face(Graphics::Renderer* renderer, FaceParts::FaceDescriptor face, uint32_t seed)
    : m_seed(seed ? seed : uint32_t(std::time(nullptr))), m_face(face) {
    SDLSurfacePtr surface = SDLSurfacePtr::WrapNew(SDL_CreateRGBSurface(
        0, FaceParts::FaceWidth, FaceParts::FaceHeight, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0));
    // Completes m_face in place, so it has to come before BuildFace; GetDescriptor later reports
    // the picks, not the values passed in.
    FaceParts::PickFace(m_face, m_seed);
    FaceParts::BuildFace(surface.Get(), m_face);
    // A surface has no name to share a cached texture under: each face gets
    // its own.
    Graphics::TextureBuilder builder(surface, Graphics::LINEAR_CLAMP, true, true, true, true, true);
    builder.PrepareSurface();
    m_texture.Reset(renderer->CreateTexture(builder.GetDescriptor()));
    builder.UpdateTexture(m_texture.Get());
    PrimeImage(m_texture.Get(), "face");
}

ImVec2 Face::GetTextureSize() const {
    const vector2f& extent = m_texture->GetDescriptor().texSize;
    return ImVec2(extent.x, extent.y);
}

} // namespace CvGui
