#include "graphics/opengl/UniformBufferGL.h"

#include "core/Log.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace Graphics::OGL {

UniformBuffer::UniformBuffer(uint32_t size, BufferUsage usage)
    : Graphics::UniformBuffer(size), m_usage(usage) {
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
    glBufferData(GL_UNIFORM_BUFFER, size, nullptr,
                 usage == BUFFER_USAGE_STATIC ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

UniformBuffer::~UniformBuffer() {
    glDeleteBuffers(1, &m_buffer);
}

uint8_t* UniformBuffer::Map(BufferMapMode mode) {
    glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
    m_mapMode = mode;
    return static_cast<uint8_t*>(
        glMapBuffer(GL_UNIFORM_BUFFER, mode == BUFFER_MAP_READ ? GL_READ_ONLY : GL_WRITE_ONLY));
}

void UniformBuffer::Unmap() {
    glUnmapBuffer(GL_UNIFORM_BUFFER);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    m_mapMode = BUFFER_MAP_NONE;
}

void UniformBuffer::BufferData(size_t size, const void* data) {
    if (size > m_capacity) {
        Log::Warning("Uniform buffer data of {} bytes refused: the buffer holds {} bytes", size, m_capacity);
        return;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, size, data);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void UniformBuffer::BindRange(uint32_t bindingPoint, uint32_t offset, uint32_t size) {
    glBindBufferRange(GL_UNIFORM_BUFFER, bindingPoint, m_buffer, offset, size);
}

UniformLinearBuffer::UniformLinearBuffer(uint32_t capacity)
    : UniformBuffer(capacity, BUFFER_USAGE_DYNAMIC), m_shadow(new uint8_t[capacity]) {
    m_size = 0;
}

bool UniformLinearBuffer::Fits(uint32_t size) const {
    if (size <= GetFreeSize())
        return true;
    Log::Warning("Uniform buffer request of {} bytes refused: {} of {} bytes are free", size, GetFreeSize(),
                 m_capacity);
    return false;
}

BufferBinding UniformLinearBuffer::Advance(uint32_t size) {
    const uint32_t offset = m_size;
    // The capacity is a multiple of the alignment, so a request that fits still fits rounded up.
    const uint64_t rounded = (uint64_t(size) + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    m_size = uint32_t(std::min<uint64_t>(offset + rounded, m_capacity));
    m_numAllocs++;
    return {this, offset, size};
}

UniformLinearBuffer::Allocation UniformLinearBuffer::Allocate(uint32_t size) {
    if (!Fits(size))
        return {};
    m_mapMode = BUFFER_MAP_WRITE;
    Allocation allocation;
    allocation.data = m_shadow.get() + m_size;
    allocation.binding = Advance(size);
    return allocation;
}

BufferBinding UniformLinearBuffer::Write(const void* data, uint32_t size) {
    if (!Fits(size))
        return {};
    std::memcpy(m_shadow.get() + m_size, data, size);
    return Advance(size);
}

void UniformLinearBuffer::Unmap() {
    m_mapMode = BUFFER_MAP_NONE;
}

void UniformLinearBuffer::Commit() {
    if (m_committed == m_size)
        return;
    const uint32_t length = m_size - m_committed;
    glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
    void* target =
        glMapBufferRange(GL_UNIFORM_BUFFER, m_committed, length,
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (target) {
        std::memcpy(target, m_shadow.get() + m_committed, length);
        glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
    m_committed = m_size;
}

void UniformLinearBuffer::Reset() {
    const uint32_t used = m_size - m_frameStart;
    m_numAllocs = 0;
    // The next frame writes on above this one's blocks, which draws may still
    // be reading, so the unsynchronized writes never touch them. Only when
    // the tail left might not hold another such frame is the buffer orphaned
    // and filled from the start: orphaning gets a new store from the driver
    // (a software one also zeroes it), which every frame would pay for.
    if (used > 0 && GetFreeSize() < 2 * uint64_t(used)) {
        m_size = 0;
        m_committed = 0;
        glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
        glBufferData(GL_UNIFORM_BUFFER, m_capacity, nullptr, GL_DYNAMIC_DRAW);
    }
    m_frameStart = m_size;
}

} // namespace Graphics::OGL
