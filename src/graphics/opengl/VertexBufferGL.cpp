/*
 * Keeps vertex and index data in OpenGL buffers that callers fill by mapping. A static buffer is
 * mapped in the driver: the map call leaves it bound, and the matching unmap acts on whatever is
 * bound to that target, so no other buffer may be bound there in between. A dynamic buffer hands
 * out a CPU shadow array instead, whose content reaches OpenGL when a write mapping ends or a
 * range is flushed. The mode stored by the map call decides at unmap whether a dynamic buffer has
 * anything to upload.
 */
#include "graphics/opengl/VertexBufferGL.h"

#include <GL/glew.h>

namespace Graphics::OGL {

namespace {
GLenum GLUsage(BufferUsage usage) {
    return usage == BUFFER_USAGE_STATIC ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
}
} // namespace

VertexBuffer::VertexBuffer(BufferUsage usage, uint32_t count, uint32_t stride)
    : Graphics::VertexBuffer(usage, count, stride) {
    // Widened before multiplying: 134,217,728 vertices of 32 bytes make 4,294,967,296 bytes, which
    // 32-bit arithmetic would wrap to 0.
    const size_t bytes = size_t(count) * stride;
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GLUsage(usage));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (usage == BUFFER_USAGE_DYNAMIC)
        m_shadow.assign(bytes, 0);
}

VertexBuffer::~VertexBuffer() {
    glDeleteBuffers(1, &m_buffer);
}

uint8_t* VertexBuffer::Map(BufferMapMode mode) {
    m_mapMode = mode;
    // A dynamic buffer answers every mode with the shadow and makes no OpenGL call, so reading it
    // back does not wait for the GPU.
    if (m_usage == BUFFER_USAGE_DYNAMIC)
        return m_shadow.data();
    if (mode != BUFFER_MAP_READ && mode != BUFFER_MAP_WRITE)
        return nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    return static_cast<uint8_t*>(
        glMapBuffer(GL_ARRAY_BUFFER, mode == BUFFER_MAP_READ ? GL_READ_ONLY : GL_WRITE_ONLY));
}

// Offset and size count bytes, not vertices: with 100 vertices of 32 bytes, offset 3104 allows a
// size of 96 at most. A refused range returns before the map state changes.
uint8_t* VertexBuffer::MapRange(BufferMapMode mode, uint32_t offset, uint32_t size) {
    // A range past the end would let the caller write outside the storage.
    if (size_t(offset) + size > size_t(m_capacity) * m_stride)
        return nullptr;
    m_mapMode = mode;
    // UnmapRange has no range parameters and takes the bytes to upload from these two fields.
    m_rangeOffset = offset;
    m_rangeSize = size;
    if (m_usage == BUFFER_USAGE_DYNAMIC)
        return m_shadow.data() + offset;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    return static_cast<uint8_t*>(glMapBufferRange(
        GL_ARRAY_BUFFER, offset, size, mode == BUFFER_MAP_READ ? GL_MAP_READ_BIT : GL_MAP_WRITE_BIT));
}

// A dynamic buffer mapped for reading uploads nothing. After a write, m_size decides how much goes
// up and has to be current by now: 10 vertices of 32 bytes upload 320 bytes, whatever the
// capacity.
void VertexBuffer::Unmap() {
    if (m_usage == BUFFER_USAGE_STATIC) {
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else if (m_mapMode == BUFFER_MAP_WRITE) {
        // Orphan the storage so the driver need not wait for draws still using it.
        const size_t bytes = size_t(m_stride) * m_size;
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GLUsage(m_usage));
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_shadow.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_mapMode = BUFFER_MAP_NONE;
}

// Unlike Unmap, this writes into the existing store, so bytes outside the range keep their
// content. With flush false, a dynamic buffer's changes stay in the shadow until a later upload
// covers them; a static buffer ignores flush, since its caller wrote into the mapped store itself.
void VertexBuffer::UnmapRange(bool flush) {
    if (m_usage == BUFFER_USAGE_STATIC) {
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else if (m_mapMode == BUFFER_MAP_WRITE && flush) {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferSubData(GL_ARRAY_BUFFER, m_rangeOffset, m_rangeSize, m_shadow.data() + m_rangeOffset);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_rangeOffset = m_rangeSize = 0;
    m_mapMode = BUFFER_MAP_NONE;
}

// Uploads part of the shadow without needing an open mapping. A static buffer's shadow is empty,
// so the check turns away any range that is not empty too.
void VertexBuffer::FlushRange(uint32_t offset, uint32_t size) {
    if (size_t(offset) + size > m_shadow.size())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, m_shadow.data() + offset);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Fills a new store of size bytes straight from data, leaving the shadow as it was. Static buffers
// ignore the call.
void VertexBuffer::Reallocate(size_t size, const void* data) {
    if (m_usage != BUFFER_USAGE_DYNAMIC)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, size, data, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The null pointer asks for a store of full capacity with undefined content, while draws already
// issued keep the old one. The shadow is not cleared.
void VertexBuffer::Reset() {
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, size_t(m_stride) * m_capacity, nullptr, GLUsage(m_usage));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexBuffer::Bind() {
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
}
void VertexBuffer::Release() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

IndexBuffer::IndexBuffer(uint32_t count, BufferUsage usage, bool is32bit)
    : Graphics::IndexBuffer(count, usage, is32bit) {
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, size_t(count) * GetElementSize(), nullptr, GLUsage(usage));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (usage != BUFFER_USAGE_STATIC) {
        if (is32bit)
            m_shadow32.assign(count, 0);
        else
            m_shadow16.assign(count, 0);
    }
}

IndexBuffer::~IndexBuffer() {
    glDeleteBuffers(1, &m_buffer);
}

// Serves Map and Map16 for static buffers. A mode other than read or write gets null with nothing
// bound.
void* IndexBuffer::MapStatic(BufferMapMode mode) {
    if (mode != BUFFER_MAP_READ && mode != BUFFER_MAP_WRITE)
        return nullptr;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
    return glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, mode == BUFFER_MAP_READ ? GL_READ_ONLY : GL_WRITE_ONLY);
}

// The dynamic shadow only exists in the buffer's own index width; a mismatched
// call gets null instead of an array of the wrong element size.
uint32_t* IndexBuffer::Map(BufferMapMode mode) {
    m_mapMode = mode;
    if (m_usage != BUFFER_USAGE_STATIC)
        return m_is32bit ? m_shadow32.data() : nullptr;
    return static_cast<uint32_t*>(MapStatic(mode));
}

uint16_t* IndexBuffer::Map16(BufferMapMode mode) {
    m_mapMode = mode;
    if (m_usage != BUFFER_USAGE_STATIC)
        return m_is32bit ? nullptr : m_shadow16.data();
    return static_cast<uint16_t*>(MapStatic(mode));
}

void IndexBuffer::Unmap() {
    if (m_usage == BUFFER_USAGE_STATIC) {
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (m_mapMode == BUFFER_MAP_WRITE) {
        const size_t bytes = size_t(m_size) * GetElementSize();
        // The cast gives both branches a common type: uint32_t* and uint16_t* do not convert to
        // each other.
        const void* shadow = m_is32bit ? static_cast<const void*>(m_shadow32.data()) : m_shadow16.data();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
        // Orphaned as for vertices, so that indices still being drawn are not overwritten.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, shadow);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    m_mapMode = BUFFER_MAP_NONE;
}

void IndexBuffer::Reallocate(size_t size, const void* data) {
    if (m_usage != BUFFER_USAGE_DYNAMIC)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, data, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// OpenGL keeps the element array binding in the vertex array object bound at the time, so that
// object has to be bound first.
void IndexBuffer::Bind() {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
}
void IndexBuffer::Release() {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace Graphics::OGL
