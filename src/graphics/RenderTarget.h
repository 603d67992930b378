/*
 * Gives back ends a common base for off-screen framebuffers: it stores the description passed at
 * construction and hands it out through GetDesc, while access to the textures and their attachment
 * are left to derived classes.
 */
#pragma once

#include "graphics/Texture.h"

#include <cstdint>

namespace Graphics {

struct RenderTargetDesc {
    uint16_t width = 0;
    uint16_t height = 0;
    TextureFormat colorFormat = TEXTURE_NONE;
    int32_t depthFormat = 0; // non-zero: the target has depth
    bool allowDepthTexture = false;
    uint16_t numSamples = 0;
};

// An off-screen framebuffer the renderer can draw into.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual Texture* GetColorTexture() const = 0;
    virtual Texture* GetDepthTexture() const = 0;
    virtual void SetCubeFaceTexture(uint32_t face, Texture* texture) = 0;
    virtual void SetColorTexture(Texture* texture) = 0;
    virtual void SetDepthTexture(Texture* texture) = 0;

    const RenderTargetDesc& GetDesc() const { return m_desc; }

protected:
    explicit RenderTarget(const RenderTargetDesc& desc) : m_desc(desc) {}

    // A copy, so the caller's description need not outlive the constructor.
    RenderTargetDesc m_desc;
};

} // namespace Graphics
