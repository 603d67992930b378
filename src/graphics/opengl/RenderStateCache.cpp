/*
 * Sits between the renderer and OpenGL, keeping a record of bound objects, viewport, scissor box
 * and fixed-function state, and skipping calls that would change nothing. Render states and vertex
 * layouts are stored once and selected afterwards by a 64-bit hash. The record holds only while
 * changes go through this class, so a texture or target being deleted has to be forgotten here. An
 * active render state hash of 0 means the state in OpenGL is unknown, and the next
 * ApplyRenderStateDesc sets every field.
 */
#include "graphics/opengl/RenderStateCache.h"

#include "core/Log.h"
#include "core/Lookup3.h"
#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/Program.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/TextureGL.h"
#include "graphics/opengl/UniformBufferGL.h"

#include <GL/glew.h>

namespace Graphics::OGL {

RenderStateCache::RenderStateCache() = default;

RenderStateCache::~RenderStateCache() {
    // Needs the OpenGL context; RendererOGL destroys the cache before it deletes the context.
    for (const VertexDescEntry& entry : m_vtxDescObjects)
        glDeleteVertexArrays(1, &entry.vertexArray);
}

uint64_t RenderStateCache::InternRenderState(const RenderStateDesc& desc) {
    // Each field is widened to a full word, so padding bytes in the struct cannot make equal
    // descriptions hash differently.
    const uint32_t words[6] = {uint32_t(desc.blendMode),     uint32_t(desc.cullMode),
                               uint32_t(desc.primitiveType), desc.depthTest ? 1u : 0u,
                               desc.depthWrite ? 1u : 0u,    desc.scissorTest ? 1u : 0u};
    uint32_t primary = 0, secondary = 0;
    hashword2(words, 6, &primary, &secondary);
    // A secondary hash of 2 and a primary of 1 give 0x0000000200000001.
    const uint64_t handle = (uint64_t(secondary) << 32) | primary;
    for (const auto& entry : m_renderStates)
        if (entry.first == handle)
            return handle;
    m_renderStates.emplace_back(handle, desc);
    return handle;
}

const RenderStateDesc& RenderStateCache::GetRenderStateDesc(uint64_t handle) const {
    // The reference points into m_renderStates and can dangle once InternRenderState adds an
    // entry; copy it to keep it.
    for (const auto& entry : m_renderStates)
        if (entry.first == handle)
            return entry.second;
    Log::Warning("Attempt to get render state for unknown hash {}! Returning current state.", handle);
    return m_activeRenderState;
}

void RenderStateCache::SetRenderState(uint64_t handle) {
    if (handle == m_activeRenderStateHash)
        return;
    for (const auto& entry : m_renderStates) {
        if (entry.first == handle) {
            // Has to come before the hash is stored, because ApplyRenderStateDesc reads the old
            // hash to see whether it must set everything.
            ApplyRenderStateDesc(entry.second);
            m_activeRenderStateHash = handle;
            return;
        }
    }
    Log::Warning("Attempt to get render state for unknown hash {}! Returning current state.", handle);
    // The active description differs from itself in nothing, so calls are issued only if the hash
    // is 0. Storing the unknown handle makes a repeated request return early instead of warning
    // again.
    ApplyRenderStateDesc(m_activeRenderState);
    m_activeRenderStateHash = handle;
}

void RenderStateCache::ApplyRenderStateDesc(const RenderStateDesc& desc) {
    // At 0 a match with m_activeRenderState proves nothing about OpenGL, so the comparisons below
    // are overridden.
    const bool force = m_activeRenderStateHash == 0;
    if (force || desc.blendMode != m_activeRenderState.blendMode) {
        switch (desc.blendMode) {
        case BLEND_SOLID:
            glDisable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ZERO);
            break;
        case BLEND_ADDITIVE:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BLEND_ALPHA:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BLEND_ALPHA_ONE:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case BLEND_ALPHA_PREMULT:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // Destination colour is kept; the stored alpha is derived from the source alone.
        case BLEND_REPLACE_ALPHA:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ZERO);
            break;
        // The weight is the alpha already in the framebuffer: where it is 0 the destination stays,
        // where it is 1 the source replaces it.
        case BLEND_DEST_ALPHA_MASK:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
            break;
        }
    }
    if (force || desc.cullMode != m_activeRenderState.cullMode) {
        if (desc.cullMode == CULL_BACK) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else if (desc.cullMode == CULL_FRONT) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (force || desc.depthTest != m_activeRenderState.depthTest) {
        if (desc.depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    if (force || desc.depthWrite != m_activeRenderState.depthWrite)
        glDepthMask(desc.depthWrite ? GL_TRUE : GL_FALSE);
    if (force || desc.scissorTest != m_activeRenderState.scissorTest) {
        if (desc.scissorTest)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    // Stored last, since the comparisons above need the previous values. The active hash is left
    // to the caller.
    m_activeRenderState = desc;
}

uint64_t RenderStateCache::CacheVertexDesc(const VertexFormatDesc& desc) {
    // The hash alone identifies a layout, so its vertex array is built once and shared.
    const uint64_t hash = desc.Hash();
    for (const VertexDescEntry& entry : m_vtxDescObjects)
        if (entry.hash == hash)
            return hash;
    m_vtxDescObjects.push_back({hash, desc, BuildVAOFromDesc(desc)});
    return hash;
}

uint32_t RenderStateCache::GetVertexArrayObject(uint64_t hash) const {
    for (const VertexDescEntry& entry : m_vtxDescObjects)
        if (entry.hash == hash)
            return entry.vertexArray;
    Log::Warning("Attempt to set VertexDescState for unknown hash {}!", hash);
    return 0;
}

void RenderStateCache::SetProgram(Program* program) {
    const uint32_t name = program ? program->GetProgramID() : 0;
    if (name == m_activeProgram)
        return;
    m_activeProgram = name;
    glUseProgram(name);
}

void RenderStateCache::SetTexture(uint32_t unit, Texture* texture) {
    // Unit 5 on an empty cache grows it to six slots, the new ones null. The resize precedes the
    // reference below because it may move the slots.
    if (m_textureCache.size() <= unit)
        m_textureCache.resize(unit + 1, nullptr);
    Texture*& bound = m_textureCache[unit];
    if (bound == texture)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    // A unit has a separate binding per texture target. Binding to the same target replaces the
    // old texture, but a different target would leave it bound beside the new one.
    if (bound && (!texture || static_cast<TextureGL*>(bound)->GetTarget() !=
                                  static_cast<TextureGL*>(texture)->GetTarget()))
        bound->Unbind();
    if (texture)
        texture->Bind();
    bound = texture;
}

void RenderStateCache::SetBufferBinding(uint32_t bindingPoint, const BufferBinding& binding) {
    if (m_bufferCache.size() <= bindingPoint)
        m_bufferCache.resize(bindingPoint + 1);
    BufferBinding& bound = m_bufferCache[bindingPoint];
    if (bound == binding)
        return;
    // A null buffer is only recorded; OpenGL keeps the earlier range until a real buffer is set
    // here.
    if (binding.buffer)
        static_cast<UniformBuffer*>(binding.buffer)->BindRange(bindingPoint, binding.offset, binding.size);
    bound = binding;
}

void RenderStateCache::SetRenderTarget(RenderTarget* target) {
    if (target == m_activeRT)
        return;
    // Unbinding brings back the window's framebuffer, so a null target needs no further call.
    if (m_activeRT)
        m_activeRT->Unbind(FRAMEBUFFER_READ_DRAW);
    if (target)
        target->Bind(FRAMEBUFFER_READ_DRAW);
    m_activeRT = target;
}

// Deleting a bound framebuffer already reverts the binding to the window's.
void RenderStateCache::ForgetRenderTarget(RenderTarget* target) {
    const bool wasBound = m_activeRT == target;
    if (m_forgetTargetListener)
        m_forgetTargetListener(target, wasBound);
    if (wasBound)
        m_activeRT = nullptr;
}

void RenderStateCache::ForgetTexture(Texture* texture) {
    for (Texture*& bound : m_textureCache)
        if (bound == texture)
            bound = nullptr;
}

void RenderStateCache::SetRenderTargetAndViewport(RenderTarget* target, const ViewportExtents& extents) {
    SetRenderTarget(target);
    if (extents == m_currentExtents)
        return;
    // The viewport belongs to the context, not to a framebuffer, so the recorded extents stay
    // valid when the target changes.
    m_currentExtents = extents;
    glViewport(extents.x, extents.y, extents.w, extents.h);
}

// Sets only the box; whether it clips depends on scissorTest in the active render state.
void RenderStateCache::SetScissor(const ViewportExtents& extents) {
    if (extents == m_currentScissor)
        return;
    glScissor(extents.x, extents.y, extents.w, extents.h);
    m_currentScissor = extents;
}

void RenderStateCache::ClearBuffers(bool clearColors, bool clearDepth, Color4ub color) {
    if (!clearColors && !clearDepth)
        return;
    // glClear honours the scissor box and would leave everything outside it uncleared.
    const bool scissor = m_activeRenderState.scissorTest;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    if (clearColors)
        glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    if (clearDepth) {
        glEnable(GL_DEPTH_TEST);
        // With the depth mask off, glClear would skip the depth buffer. Both depth settings then
        // return to what m_activeRenderState records, so the record stays true.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT | (clearColors ? GL_COLOR_BUFFER_BIT : 0));
        if (!m_activeRenderState.depthTest)
            glDisable(GL_DEPTH_TEST);
        if (!m_activeRenderState.depthWrite)
            glDepthMask(GL_FALSE);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void RenderStateCache::ResetFrame() {
    for (uint32_t unit = 0; unit < m_textureCache.size(); unit++) {
        if (!m_textureCache[unit])
            continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        m_textureCache[unit]->Unbind();
        m_textureCache[unit] = nullptr;
    }
    if (m_activeRT)
        m_activeRT->Unbind(FRAMEBUFFER_READ_DRAW);
    // Makes the next SetRenderState with a nonzero handle set every field again.
    m_activeRenderStateHash = 0;
    // Only the record is cleared, so the next real program is bound again even if it is the same
    // one.
    m_activeProgram = 0;
    m_activeRT = nullptr;
}

} // namespace Graphics::OGL
