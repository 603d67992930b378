/*
 * Declares the mesh type that pairs a vertex array object with the buffers it draws from, and the
 * layout builder it shares with other callers.
 */
#pragma once

#include "graphics/VertexBuffer.h"

namespace Graphics::OGL {

// Builds a vertex array object for a layout; no buffer is attached to it.
uint32_t BuildVAOFromDesc(const VertexFormatDesc& desc);

// Holds references to both buffers, so they outlive the vertex array naming them; the index buffer
// may be null.
class MeshObject final : public Graphics::MeshObject {
public:
    MeshObject(const VertexFormatDesc& desc, Graphics::VertexBuffer* vertexBuffer,
               Graphics::IndexBuffer* indexBuffer);
    ~MeshObject() override;

    void Bind() override;
    void Release() override;
    Graphics::VertexBuffer* GetVertexBuffer() const override { return m_vertexBuffer.Get(); }
    Graphics::IndexBuffer* GetIndexBuffer() const override { return m_indexBuffer.Get(); }
    const VertexFormatDesc& GetFormat() const override { return m_format; }

private:
    RefCountedPtr<Graphics::VertexBuffer> m_vertexBuffer;
    RefCountedPtr<Graphics::IndexBuffer> m_indexBuffer;
    uint32_t m_vertexArray = 0;
    VertexFormatDesc m_format;
};

} // namespace Graphics::OGL
