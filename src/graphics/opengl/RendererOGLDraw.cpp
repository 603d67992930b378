// The OpenGL renderer's queued operations: render passes, clears, blits and
// draws go into the command list and run at the flush.
#include "graphics/Graphics.h"
#include "graphics/VertexArray.h"
#include "graphics/opengl/GLErrors.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/RendererOGL.h"
#include "graphics/opengl/UniformBufferGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include <GL/glew.h>

#include <cmath>
#include <utility>

namespace Graphics {

void RendererOGL::CheckGLErrors(const char* function, int line) {
    OGL::CheckGLErrors(function, line);
}

// The flush runs what was queued for the old target before the member changes. The new pass starts
// with the viewport already set, which isn't adapted to the new target's size.
bool RendererOGL::SetRenderTarget(RenderTarget* target) {
    FlushCommandBuffers();
    m_currentRenderTarget = target;
    m_commandList->AddRenderPassCmd(target, m_viewport);
    CheckGLErrors("Graphics::RendererOGL::SetRenderTarget", 673);
    return true;
}

// A viewport change is queued as a new render pass on the same target, so the draws queued before
// it keep the old viewport. GetViewport returns the new one at once.
bool RendererOGL::SetViewport(const ViewportExtents& extents) {
    m_viewport = extents;
    m_commandList->AddRenderPassCmd(m_currentRenderTarget, extents);
    return true;
}

bool RendererOGL::SetScissor(const ViewportExtents& extents) {
    m_commandList->AddScissorCmd(extents);
    return true;
}

bool RendererOGL::ClearScreen(Color4ub color, bool alsoDepth) {
    m_commandList->AddClearCmd(true, alsoDepth, color);
    return true;
}

bool RendererOGL::ClearDepthBuffer() {
    m_commandList->AddClearCmd(false, true, Color4ub(0, 0, 0, 255));
    return true;
}

void RendererOGL::CopyRenderTarget(RenderTarget* source, RenderTarget* destination,
                                   const ViewportExtents& sourceExtents, const ViewportExtents& destExtents,
                                   bool linearFilter) {
    m_commandList->AddBlitRenderTargetCmd(source, destination, sourceExtents, destExtents, false, false,
                                          linearFilter);
    // The blit names its own source and destination, so the pass is queued again to send the draws
    // that follow to the current target and viewport.
    m_commandList->AddRenderPassCmd(m_currentRenderTarget, m_viewport);
}

// Depth goes along only if both targets have a depth texture; otherwise just colour is copied. The
// flags after the extents are resolve, depth and linear filtering, in that order.
void RendererOGL::ResolveRenderTarget(RenderTarget* source, RenderTarget* destination,
                                      const ViewportExtents& extents) {
    if (source->GetDepthTexture() && destination->GetDepthTexture()) {
        m_commandList->AddBlitRenderTargetCmd(source, destination, extents, extents, true, true, true);
    } else if (extents.w <= m_width && extents.h <= m_height) {
        // Through the window's framebuffer, which tolerates any pair of formats.
        const ViewportExtents corner{0, 0, extents.w, extents.h};
        // For extents of 800 by 600 at (100, 50), the pixels go to (0, 0) in the window's
        // framebuffer (the null target) and from there to (100, 50) in the destination. This
        // overwrites that corner of the window, and the size test above makes sure it fits.
        m_commandList->AddBlitRenderTargetCmd(source, nullptr, extents, corner, true, false, true);
        m_commandList->AddBlitRenderTargetCmd(nullptr, destination, corner, extents, true, false, true);
    } else {
        m_commandList->AddBlitRenderTargetCmd(source, destination, extents, extents, true, false, true);
    }
    m_commandList->AddRenderPassCmd(m_currentRenderTarget, m_viewport);
}

// Takes the vertical angle in degrees and maps depth in reverse: the near plane lands on 1 and the
// far plane on 0. With near 1 and far 101, m[10] is 0.01 and m[14] is 1.01; z = -1 gives (-0.01 +
// 1.01) / 1 = 1 and z = -101 gives (-1.01 + 1.01) / 101 = 0. Near and far must differ.
bool RendererOGL::SetPerspectiveProjection(float fov, float aspect, float near, float far) {
    SetFov(fov);
    const float t = std::tan(fov * 0.017453292f / 2.0f);
    matrix4x4f m;
    m[0] = 1.0f / t / aspect;
    m[5] = 1.0f / t;
    m[10] = near / (far - near);
    m[11] = -1.0f;
    m[14] = near * far / (far - near);
    return SetProjection(m);
}

// Uses the same reversed depth as the perspective: z = -zmin gives 1 and z = -zmax gives 0. For x
// from 0 to 800, m[0] is 0.0025 and m[12] is -1, so 0 maps to -1 and 800 to 1.
bool RendererOGL::SetOrthographicProjection(float xmin, float xmax, float ymin, float ymax, float zmin,
                                            float zmax) {
    matrix4x4f m;
    m[0] = 2.0f / (xmax - xmin);
    m[5] = 2.0f / (ymax - ymin);
    m[10] = 1.0f / (zmax - zmin);
    m[12] = (xmin + xmax) / (xmin - xmax);
    m[13] = (ymin + ymax) / (ymin - ymax);
    m[14] = zmax / (zmax - zmin);
    m[15] = 1.0f;
    return SetProjection(m);
}

bool RendererOGL::SetWireFrameMode(bool enabled) {
    // The polygon mode changes at once, not through the command list, so the draws already queued
    // have to run first under the old mode.
    FlushCommandBuffers();
    glPolygonMode(GL_FRONT_AND_BACK, enabled ? GL_LINE : GL_FILL);
    return true;
}

// Sends the data that the queued commands read, then runs them. Returns false when nothing is
// queued; data written so far then waits for a flush that has a command.
bool RendererOGL::FlushCommandBuffers() {
    if (m_commandList->IsEmpty())
        return false;
    for (auto& buffer : m_drawUniformBuffers)
        buffer->Commit();
    for (DynamicBufferData& pool : m_dynamicBuffers) {
        // Both marks are in bytes, and only the part added since the last upload is sent. With a
        // stride of 24, 100 vertices uploaded and 150 now in the buffer, that is 1200 bytes from
        // offset 2400.
        const uint64_t end = uint64_t(pool.buffer->GetSize()) * pool.buffer->GetStride();
        if (pool.uploaded != end) {
            pool.buffer->FlushRange(uint32_t(pool.uploaded), uint32_t(end - pool.uploaded));
            pool.uploaded = end;
        }
    }
    m_commandList->Execute();
    // The index buffer binding belongs to the bound vertex array, so one left bound here could be
    // altered by a later glBindBuffer.
    glBindVertexArray(0);
    m_commandList->Reset();
    m_stats->AddToStatCount(Stats::STAT_NUM_CMDLIST_FLUSHES, 1);
    return true;
}

bool RendererOGL::SwapBuffers() {
    m_renderStateCache->ApplyRenderStateDesc(RenderStateDesc());
    // Without a current target there is nothing to show; the window keeps its last frame.
    if (m_currentRenderTarget) {
        // One rectangle serves for source and destination, so the target is copied unscaled from
        // its origin. A multisampled one is resolved on the way.
        const ViewportExtents window{0, 0, m_width, m_height};
        m_commandList->AddBlitRenderTargetCmd(m_currentRenderTarget, nullptr, window, window,
                                              m_currentRenderTarget->GetDesc().numSamples > 0, false, true);
    }
    FlushCommandBuffers();
    if (m_screendumpReceiver) {
        // The finished frame is in the window's back buffer now. Read here
        // rather than from the front buffer after the swap, which not every
        // driver can read back (Mesa's software one gives black).
        ScreendumpState dump;
        ReadWindowPixels(dump, GL_BACK);
        // The receiver is emptied before it is called, so a request made from inside the call
        // stays for the next swap. The dump is a local: its pointer holds only until the call
        // returns.
        std::exchange(m_screendumpReceiver, nullptr)(&dump);
    }
    CheckGLErrors("Graphics::RendererOGL::SwapBuffers", 652);
    SDL_GL_SwapWindow(m_window);
    m_currentRenderTarget = nullptr;
    m_renderStateCache->ResetFrame();
    m_stats->NextFrame();
    return true;
}

bool RendererOGL::DrawMesh(MeshObject* mesh, Material* material) {
    if (!mesh || !material)
        return false;
    return m_commandList->AddDrawCmd(mesh, static_cast<OGL::Material*>(material));
}

void RendererOGL::DrawMesh2(const std::vector<VertexBuffer*>& vertexBuffers, IndexBuffer* indices,
                            Material* material, uint32_t elementCount, uint32_t instanceCount) {
    if (material)
        m_commandList->AddDrawCmd2(vertexBuffers, indices, static_cast<OGL::Material*>(material),
                                   elementCount, instanceCount);
}

// The starting points become byte offsets: vertex 100 at a stride of 24 is offset 2400. That
// offset moves the start of the binding, so index 0 then means firstVertex. The count is of
// indices when there is an index buffer, else of vertices.
bool RendererOGL::DrawBufferDynamic(VertexBuffer* vertices, uint32_t firstVertex, IndexBuffer* indices,
                                    uint32_t firstIndex, uint32_t count, Material* material) {
    if (count == 0 || !vertices || !material)
        return false;
    const OGL::CommandList::VertexRange vertexRange{vertices, firstVertex * vertices->GetStride(), count};
    const OGL::CommandList::IndexRange indexRange{
        indices, indices ? firstIndex * indices->GetElementSize() : 0, count};
    return m_commandList->AddDynamicDrawCmd(vertexRange, indexRange, static_cast<OGL::Material*>(material));
}

// Appends the vertices to a pooled buffer of the same attribute set and queues a draw of just that
// part. FlushCommandBuffers later uploads the parts added since the last flush together.
bool RendererOGL::DrawBuffer(const VertexArray* vertices, Material* material) {
    if (!vertices || !material || vertices->IsEmpty() || !vertices->HasAttrib(POSITION))
        return false;
    const uint32_t attribs = vertices->GetAttributeSet();
    const uint32_t count = vertices->GetNumVerts();

    DynamicBufferData* pool = nullptr;
    for (DynamicBufferData& entry : m_dynamicBuffers) {
        // A pool with too little room is passed over rather than rewound, since draws queued
        // earlier still read its vertices. A further pool for the same set is then made.
        if (entry.attribs == attribs && entry.buffer->GetCapacity() - entry.buffer->GetSize() >= count) {
            pool = &entry;
            break;
        }
    }
    if (!pool) {
        const VertexFormatDesc format = VertexFormatDesc::FromAttribSet(attribs);
        m_renderStateCache->CacheVertexDesc(format);
        const uint32_t stride = format.bindings[0].stride;
        // Room for 1 MiB of vertices, or for the whole array when that is larger: at a stride of
        // 24 that is 43690 vertices, so 50000 get a buffer of exactly their number.
        RefCountedPtr<VertexBuffer> buffer(
            new OGL::VertexBuffer(BUFFER_USAGE_DYNAMIC, std::max(count, 0x100000u / stride), stride));
        CheckGLErrors("Graphics::RendererOGL::DrawBuffer", 849);
        // The vertex count is the fill mark for the next append, so a new buffer has to start from
        // zero.
        buffer->SetVertexCount(0);
        m_dynamicBuffers.push_back({attribs, format, 0, buffer});
        pool = &m_dynamicBuffers.back();
        m_stats->AddToStatCount(Stats::STAT_CREATE_BUFFER, 1);
        m_stats->AddToStatCount(Stats::STAT_DYNAMIC_DRAW_BUFFER_CREATED, 1);
    }

    VertexBuffer* buffer = pool->buffer.Get();
    const uint32_t stride = buffer->GetStride();
    const uint32_t first = buffer->GetSize();
    uint8_t* dest = buffer->MapRange(BUFFER_MAP_WRITE, first * stride, count * stride);
    const bool written = dest && vertices->WriteToBuffer(pool->format, dest, size_t(count) * stride);
    // The upload is left to the flush. After a failed write the fill mark stays put, so the next
    // call uses the same room again.
    buffer->UnmapRange(false);
    if (!written)
        return false;
    buffer->SetVertexCount(first + count);
    CheckGLErrors("Graphics::RendererOGL::DrawBuffer", 883);
    return m_commandList->AddDynamicDrawCmd({buffer, first * stride, count}, {},
                                            static_cast<OGL::Material*>(material));
}

MeshObject* RendererOGL::CreateMeshObjectFromArray(const VertexArray* vertices, IndexBuffer* indices,
                                                   BufferUsage usage) {
    const VertexFormatDesc format = VertexFormatDesc::FromAttribSet(vertices->GetAttributeSet());
    VertexBuffer* buffer =
        CreateVertexBuffer(usage, std::max(vertices->GetNumVerts(), 1u), format.bindings[0].stride);
    vertices->FillVertexBuffer(buffer);
    return CreateMeshObject(format, buffer, indices);
}

// Turns a number of vertices or indices into primitives: 6 make 3 separate lines, 6 in a loop or 5
// in a strip, and 2 separate triangles or 4 in a strip or fan.
void RendererOGL::AddPrimitiveStats(PrimitiveType type, uint32_t count) {
    switch (type) {
    case PRIMITIVE_POINTS:
        m_stats->AddToStatCount(Stats::STAT_NUM_POINTS, int32_t(count));
        break;
    case PRIMITIVE_LINES:
        m_stats->AddToStatCount(Stats::STAT_NUM_LINES, int32_t(count / 2));
        break;
    case PRIMITIVE_LINE_LOOP:
        m_stats->AddToStatCount(Stats::STAT_NUM_LINES, int32_t(count));
        break;
    case PRIMITIVE_LINE_STRIP:
        m_stats->AddToStatCount(Stats::STAT_NUM_LINES, int32_t(count) - 1);
        break;
    case PRIMITIVE_TRIANGLES:
        m_stats->AddToStatCount(Stats::STAT_NUM_TRIS, int32_t(count / 3));
        break;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        m_stats->AddToStatCount(Stats::STAT_NUM_TRIS, int32_t(count) - 2);
        break;
    }
}

// Draws the entire index buffer, or the entire vertex buffer when the mesh has no indices. The
// type goes to OpenGL as it is, so the PrimitiveType values have to equal OpenGL's own.
void RendererOGL::DrawMeshInternal(MeshObject* mesh, PrimitiveType type) {
    mesh->Bind();
    uint32_t count;
    if (IndexBuffer* indices = mesh->GetIndexBuffer()) {
        count = indices->GetIndexCount();
        glDrawElements(type, GLsizei(count), indices->Is32Bit() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       nullptr);
    } else {
        count = mesh->GetVertexBuffer()->GetSize();
        glDrawArrays(type, 0, GLsizei(count));
    }
    CheckGLErrors("Graphics::RendererOGL::DrawMeshInternal", 1014);
    m_stats->AddToStatCount(Stats::STAT_DRAWCALL, 1);
    AddPrimitiveStats(type, count);
}

void RendererOGL::DrawMeshDynamicInternal(const OGL::CommandList::VertexRange& vertices,
                                          const OGL::CommandList::IndexRange& indices, uint32_t vertexArray,
                                          PrimitiveType type) {
    glBindVertexArray(vertexArray);
    auto* vertexBuffer = static_cast<OGL::VertexBuffer*>(vertices.buffer);
    // The vertex array holds the layout and the buffer comes in through binding 0 alone, so a
    // dynamic draw reads its attributes from a single buffer.
    glBindVertexBuffer(0, vertexBuffer->GetBuffer(), vertices.offset, GLsizei(vertexBuffer->GetStride()));
    if (indices.buffer) {
        auto* indexBuffer = static_cast<OGL::IndexBuffer*>(indices.buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->GetBuffer());
        glDrawElements(type, GLsizei(indices.count),
                       indexBuffer->Is32Bit() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t(indices.offset)));
    } else {
        glDrawArrays(type, 0, GLsizei(vertices.count));
    }
    CheckGLErrors("Graphics::RendererOGL::DrawMeshDynamicInternal", 1073);
    m_stats->AddToStatCount(Stats::STAT_DRAWCALL, 1);
    AddPrimitiveStats(type, indices.buffer ? indices.count : vertices.count);
}

void RendererOGL::DrawMesh2Internal(const std::vector<VertexBuffer*>& vertexBuffers, IndexBuffer* indices,
                                    uint32_t elementCount, uint32_t instanceCount, uint32_t vertexArray,
                                    PrimitiveType type) {
    glBindVertexArray(vertexArray);
    auto* indexBuffer = static_cast<OGL::IndexBuffer*>(indices);
    // Zero clears an index buffer that an earlier draw may have left in this vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer ? indexBuffer->GetBuffer() : 0);
    // The position in the list is the binding number, so the buffers have to come in the order of
    // the vertex format's bindings.
    for (size_t i = 0; i < vertexBuffers.size(); i++) {
        auto* buffer = static_cast<OGL::VertexBuffer*>(vertexBuffers[i]);
        glBindVertexBuffer(GLuint(i), buffer->GetBuffer(), 0, GLsizei(buffer->GetStride()));
    }
    const GLenum indexType = indexBuffer && indexBuffer->Is32Bit() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // A count of 0 or 1 takes the plain draw, so 0 still draws the elements once; the primitive
    // statistics below count it as one too.
    if (instanceCount >= 2) {
        if (indexBuffer)
            glDrawElementsInstanced(type, GLsizei(elementCount), indexType, nullptr, GLsizei(instanceCount));
        else
            glDrawArraysInstanced(type, 0, GLsizei(elementCount), GLsizei(instanceCount));
        m_stats->AddToStatCount(Stats::STAT_DRAWCALLINSTANCES, 1);
        m_stats->AddToStatCount(Stats::STAT_DRAWCALLSINSTANCED, int32_t(instanceCount));
    } else {
        if (indexBuffer)
            glDrawElements(type, GLsizei(elementCount), indexType, nullptr);
        else
            glDrawArrays(type, 0, GLsizei(elementCount));
        m_stats->AddToStatCount(Stats::STAT_DRAWCALL, 1);
    }
    CheckGLErrors("Graphics::RendererOGL::DrawMesh2Internal", 1045);
    AddPrimitiveStats(type, elementCount * std::max(instanceCount, 1u));
}

} // namespace Graphics
