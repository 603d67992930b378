/*
 * Declares the OpenGL vertex and index buffers, which share one scheme: static buffers are mapped
 * in the driver, dynamic ones through a CPU shadow that is uploaded afterwards. Each map call has
 * to be closed by its unmap before the buffer is used for drawing.
 */
#pragma once

#include "graphics/VertexBuffer.h"
#include "graphics/opengl/GLBuffer.h"

#include <vector>

namespace Graphics::OGL {

class VertexBuffer final : public Graphics::VertexBuffer, public GLBufferBase {
public:
    VertexBuffer(BufferUsage usage, uint32_t count, uint32_t stride);
    ~VertexBuffer() override;

    void Unmap() override;
    void UnmapRange(bool flush) override;
    void FlushRange(uint32_t offset, uint32_t size) override;
    void Reallocate(size_t size, const void* data) override;
    void Reset() override;
    void Bind() override;
    void Release() override;
    uint8_t* Map(BufferMapMode mode) override;
    uint8_t* MapRange(BufferMapMode mode, uint32_t offset, uint32_t size) override;

private:
    std::vector<uint8_t> m_shadow; // dynamic buffers only
    // Byte range of the last MapRange, which UnmapRange uploads from the shadow and then sets back
    // to zero.
    uint32_t m_rangeOffset = 0;
    uint32_t m_rangeSize = 0;
};

class IndexBuffer final : public Graphics::IndexBuffer, public GLBufferBase {
public:
    IndexBuffer(uint32_t count, BufferUsage usage, bool is32bit);
    ~IndexBuffer() override;

    void Unmap() override;
    uint32_t* Map(BufferMapMode mode) override;
    uint16_t* Map16(BufferMapMode mode) override;
    void Reallocate(size_t size, const void* data) override;
    void Bind() override;
    void Release() override;

private:
    // Leaves the buffer bound on success, because Unmap works on the bound buffer.
    void* MapStatic(BufferMapMode mode);

    std::vector<uint32_t> m_shadow32; // dynamic 32-bit buffers only
    std::vector<uint16_t> m_shadow16; // dynamic 16-bit buffers only
};

} // namespace Graphics::OGL
