/*
 * Wraps an OpenGL framebuffer object and its attachments: reference-counted textures or, for
 * depth, a renderbuffer the target owns. OpenGL attaches to and inspects whichever framebuffer is
 * bound, so Create makes the new target current through the state cache, attaches, checks and then
 * restores the previous one. The texture setters do the same around a single attachment. The cache
 * must outlive the targets, because their destructor reports to it.
 */
#include "graphics/opengl/RenderTargetGL.h"

#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/TextureGL.h"

#include "core/Log.h"

#include <GL/glew.h>

#include <memory>

namespace Graphics::OGL {

namespace {
GLenum GLFramebufferTarget(FramebufferTarget target) {
    switch (target) {
    case FRAMEBUFFER_READ:
        return GL_READ_FRAMEBUFFER;
    case FRAMEBUFFER_DRAW:
        return GL_DRAW_FRAMEBUFFER;
    // FRAMEBUFFER_READ_DRAW lands here, as GL_FRAMEBUFFER binds both at once.
    default:
        return GL_FRAMEBUFFER;
    }
}

GLuint TextureName(Texture* texture) {
    // Attaching name 0 detaches whatever the attachment point held.
    return texture ? texture->GetTextureID() : 0;
}
} // namespace

const char* FramebufferStatusName(uint32_t status) {
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "FRAMEBUFFER_UNSUPPORTED";
    default:
        return "Unknown reason";
    }
}

RenderTarget::RenderTarget(RenderStateCache* stateCache, const RenderTargetDesc& desc)
    : Graphics::RenderTarget(desc), m_stateCache(stateCache) {
    glGenFramebuffers(1, &m_framebuffer);
}

RenderTarget* RenderTarget::Create(RenderStateCache* stateCache, const RenderTargetDesc& desc) {
    RenderTarget* const previous = stateCache->GetActiveRenderTarget();
    // Owned here until release(), so an exception or an incomplete framebuffer deletes it.
    std::unique_ptr<RenderTarget> target(new RenderTarget(stateCache, desc));
    // CreateDepthRenderbuffer and CheckStatus work on the bound framebuffer. The setters find the
    // target already current and cause no switches.
    stateCache->SetRenderTarget(target.get());

    TextureDescriptor texDesc;
    texDesc.dataSize = vector3f(desc.width, desc.height, 1.0f);
    texDesc.texSize = vector2f(desc.width, desc.height);
    texDesc.sampleMode = LINEAR_CLAMP;
    texDesc.generateMipmaps = false;
    texDesc.allowCompression = false;
    texDesc.useAnisotropicFiltering = false;
    if (desc.colorFormat != TEXTURE_NONE) {
        texDesc.format = desc.colorFormat;
        // The sample count goes to the texture as well, because a nonzero one makes
        // SetColorTexture attach it as GL_TEXTURE_2D_MULTISAMPLE.
        target->SetColorTexture(new TextureGL(stateCache, texDesc, false, false, desc.numSamples));
    }
    if (desc.depthFormat != 0) {
        if (desc.allowDepthTexture) {
            texDesc.format = TEXTURE_DEPTH;
            target->SetDepthTexture(new TextureGL(stateCache, texDesc, false, false, desc.numSamples));
        } else {
            target->CreateDepthRenderbuffer();
        }
    }

    bool complete = true;
    // Tested only when both colour and depth were requested. A target with one or neither is
    // returned untested and can still be given textures through the setters.
    if (desc.colorFormat != TEXTURE_NONE && desc.depthFormat != 0 && !target->CheckStatus()) {
        Log::Error(
            "Unable to create complete render target. (Error: {})\nDoes your graphics driver support "
            "multisample anti-aliasing?\nIf this issue persists, try setting AntiAliasingMode=0 in your "
            "config file.\n",
            FramebufferStatusName(glCheckFramebufferStatus(GL_FRAMEBUFFER)));
        complete = false;
    }
    // Comes after the status query above, which would otherwise describe another framebuffer.
    stateCache->SetRenderTarget(previous);
    return complete ? target.release() : nullptr;
}

RenderTarget::~RenderTarget() {
    // Comes first, while the framebuffer still exists. The attached textures are released after
    // this body, along with the other members.
    m_stateCache->ForgetRenderTarget(this);
    glDeleteFramebuffers(1, &m_framebuffer);
    if (m_depthRenderbuffer)
        glDeleteRenderbuffers(1, &m_depthRenderbuffer);
}

// Attachments go to whatever framebuffer is bound, so this target is made
// current through the state cache and the previous one restored afterwards,
// also when the attachment throws.
template <typename Attach>
void RenderTarget::WithThisTargetBound(Attach attach) {
    struct Restore {
        RenderStateCache* cache;
        RenderTarget* previous;
        ~Restore() { cache->SetRenderTarget(previous); }
    } restore{m_stateCache, m_stateCache->GetActiveRenderTarget()};
    m_stateCache->SetRenderTarget(this);
    attach();
}

void RenderTarget::SetColorTexture(Texture* texture) {
    WithThisTargetBound([&] {
        const GLenum target = m_desc.numSamples ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, TextureName(texture), 0);
        // The old texture is let go only after its attachment has been replaced. A null texture
        // detaches and releases.
        m_colorTexture.Reset(texture);
    });
}

void RenderTarget::SetCubeFaceTexture(uint32_t face, Texture* texture) {
    // Faces follow OpenGL's order +X, -X, +Y, -Y, +Z, -Z, so 3 is the negative Y side; anything
    // above 5 would name a target that is not a cube face.
    if (face > 5)
        return;
    WithThisTargetBound([&] {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                               TextureName(texture), 0);
        m_colorTexture.Reset(texture);
    });
}

void RenderTarget::SetDepthTexture(Texture* texture) {
    // Without allowDepthTexture the call is ignored, and a renderbuffer attached by Create stays
    // in place.
    if (!m_desc.allowDepthTexture)
        return;
    WithThisTargetBound([&] {
        const GLenum target = m_desc.numSamples ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, TextureName(texture), 0);
        m_depthTexture.Reset(texture);
    });
}

void RenderTarget::CreateDepthRenderbuffer() {
    glGenRenderbuffers(1, &m_depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderbuffer);
    // Zero samples means ordinary single-sampled storage, so one call covers both kinds.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_desc.numSamples, GL_DEPTH_COMPONENT32F, m_desc.width,
                                     m_desc.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

bool RenderTarget::CheckStatus() const {
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void RenderTarget::Bind(FramebufferTarget target) {
    // Goes straight to OpenGL. Called outside RenderStateCache::SetRenderTarget, it would leave
    // the cache's active target out of date.
    glBindFramebuffer(GLFramebufferTarget(target), m_framebuffer);
    m_active = true;
}

void RenderTarget::Unbind(FramebufferTarget target) {
    glBindFramebuffer(GLFramebufferTarget(target), 0);
    m_active = false;
}

} // namespace Graphics::OGL
