#pragma once

#include "core/Color.h"
#include "graphics/RenderState.h"
#include "graphics/UniformBuffer.h"
#include "graphics/VertexFormat.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Graphics {
class Texture;
}

namespace Graphics::OGL {

class Program;
class RenderTarget;

// Remembers the OpenGL state the renderer has set and issues a call only when
// a request differs from it; also interns render states and vertex layouts.
class RenderStateCache {
public:
    RenderStateCache();
    ~RenderStateCache();

    uint64_t InternRenderState(const RenderStateDesc& desc);
    const RenderStateDesc& GetRenderStateDesc(uint64_t handle) const;
    void SetRenderState(uint64_t handle);
    void ApplyRenderStateDesc(const RenderStateDesc& desc);

    uint64_t CacheVertexDesc(const VertexFormatDesc& desc);
    uint32_t GetVertexArrayObject(uint64_t hash) const;

    void SetProgram(Program* program);
    void SetTexture(uint32_t unit, Texture* texture);
    void SetBufferBinding(uint32_t bindingPoint, const BufferBinding& binding);
    void SetRenderTarget(RenderTarget* target);
    void SetRenderTargetAndViewport(RenderTarget* target, const ViewportExtents& extents);
    // Called by a target being deleted, so the next switch does not unbind
    // it; the listener hears of it first, with whether it was bound.
    void ForgetRenderTarget(RenderTarget* target);
    void SetForgetTargetListener(std::function<void(RenderTarget* target, bool wasBound)> listener) {
        m_forgetTargetListener = std::move(listener);
    }
    // Called by a texture being deleted: OpenGL unbinds it everywhere, and a
    // new texture may come back at the same address.
    void ForgetTexture(Texture* texture);
    void SetScissor(const ViewportExtents& extents);
    void ClearBuffers(bool clearColors, bool clearDepth, Color4ub color);

    // Forgets the per-frame bindings after a buffer swap.
    void ResetFrame();

    RenderTarget* GetActiveRenderTarget() const { return m_activeRT; }
    uint64_t GetActiveRenderStateHash() const { return m_activeRenderStateHash; }
    const RenderStateDesc& GetActiveRenderState() const { return m_activeRenderState; }
    uint32_t GetActiveProgram() const { return m_activeProgram; }
    size_t GetNumRenderStates() const { return m_renderStates.size(); }
    size_t GetNumVertexDescs() const { return m_vtxDescObjects.size(); }

private:
    struct VertexDescEntry {
        uint64_t hash;
        VertexFormatDesc desc;
        uint32_t vertexArray;
    };

    std::vector<Texture*> m_textureCache;
    std::vector<BufferBinding> m_bufferCache;
    uint64_t m_activeRenderStateHash = 0;
    RenderStateDesc m_activeRenderState;
    std::vector<std::pair<uint64_t, RenderStateDesc>> m_renderStates;
    std::vector<VertexDescEntry> m_vtxDescObjects;
    uint32_t m_activeProgram = 0;
    RenderTarget* m_activeRT = nullptr;
    ViewportExtents m_currentExtents;
    ViewportExtents m_currentScissor;
    std::function<void(RenderTarget*, bool)> m_forgetTargetListener;
};

} // namespace Graphics::OGL
