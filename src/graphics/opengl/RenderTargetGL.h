#pragma once

#include "graphics/RenderTarget.h"

namespace Graphics::OGL {

class RenderStateCache;

enum FramebufferTarget : uint32_t {
    FRAMEBUFFER_READ = 1,
    FRAMEBUFFER_DRAW = 2,
    FRAMEBUFFER_READ_DRAW = 3,
};

class RenderTarget final : public Graphics::RenderTarget {
public:
    RenderTarget(RenderStateCache* stateCache, const RenderTargetDesc& desc);
    // Makes a target with the textures and depth storage its description asks
    // for; null, with an error logged, when the framebuffer is not complete.
    // The state cache's current target is left as it was.
    static RenderTarget* Create(RenderStateCache* stateCache, const RenderTargetDesc& desc);
    ~RenderTarget() override;

    Texture* GetColorTexture() const override { return m_colorTexture.Get(); }
    Texture* GetDepthTexture() const override { return m_depthTexture.Get(); }
    void SetCubeFaceTexture(uint32_t face, Texture* texture) override;
    void SetColorTexture(Texture* texture) override;
    void SetDepthTexture(Texture* texture) override;

    // Attaches a new depth renderbuffer to the framebuffer that is currently bound.
    void CreateDepthRenderbuffer();
    // True when the currently bound framebuffer is complete.
    bool CheckStatus() const;

    void Bind(FramebufferTarget target);
    void Unbind(FramebufferTarget target);

    bool IsActive() const { return m_active; }
    uint32_t GetFramebuffer() const { return m_framebuffer; }
    uint32_t GetDepthRenderbuffer() const { return m_depthRenderbuffer; }

private:
    template <typename Attach>
    void WithThisTargetBound(Attach attach);

    RenderStateCache* m_stateCache;
    bool m_active = false;
    uint32_t m_framebuffer = 0;
    uint32_t m_depthRenderbuffer = 0;
    RefCountedPtr<Texture> m_colorTexture;
    RefCountedPtr<Texture> m_depthTexture;
};

// Name of an incomplete framebuffer status, as the creation error reports it.
const char* FramebufferStatusName(uint32_t status);

} // namespace Graphics::OGL
