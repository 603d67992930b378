#pragma once

#include "graphics/UniformBuffer.h"
#include "graphics/opengl/GLBuffer.h"

#include <memory>

namespace Graphics::OGL {

class UniformBuffer : public Graphics::UniformBuffer, public GLBufferBase {
public:
    UniformBuffer(uint32_t size, BufferUsage usage);
    ~UniformBuffer() override;

    void Unmap() override;
    void BufferData(size_t size, const void* data) override;
    uint8_t* Map(BufferMapMode mode) override;

    void BindRange(uint32_t bindingPoint, uint32_t offset, uint32_t size);

protected:
    BufferUsage m_usage;
};

// Per-frame allocator: allocations go into a CPU shadow block and are uploaded
// by Commit in one mapped write. Reset ends a frame: the next one's
// allocations follow, and the buffer starts over once its tail runs short.
class UniformLinearBuffer final : public UniformBuffer {
public:
    static constexpr uint32_t ALIGNMENT = 256;

    explicit UniformLinearBuffer(uint32_t capacity);

    struct Allocation {
        uint8_t* data = nullptr; // null when the request does not fit
        BufferBinding binding;
    };

    // Takes size bytes from the free tail; each allocation starts on a multiple of 256.
    Allocation Allocate(uint32_t size);
    // Copies size bytes into a new allocation; an empty binding when it does not fit.
    BufferBinding Write(const void* data, uint32_t size);

    // Ends the write state of an allocation; nothing reaches OpenGL here.
    void Unmap() override;
    void Commit();
    void Reset();

    uint32_t GetFreeSize() const { return m_capacity - m_size; }
    uint32_t GetNumAllocs() const { return m_numAllocs; }
    uint32_t GetCommitted() const { return m_committed; }

private:
    bool Fits(uint32_t size) const;
    BufferBinding Advance(uint32_t size);

    std::unique_ptr<uint8_t[]> m_shadow;
    uint32_t m_committed = 0;
    uint32_t m_frameStart = 0; // where the frame's allocations began
    uint32_t m_numAllocs = 0;
};

// Keeps an allocation in its write state for the holder's lifetime.
class ScopedUniformAllocation {
public:
    ScopedUniformAllocation(UniformLinearBuffer* buffer, uint32_t size)
        : m_buffer(buffer), m_allocation(buffer->Allocate(size)) {}
    ~ScopedUniformAllocation() { m_buffer->Unmap(); }
    ScopedUniformAllocation(const ScopedUniformAllocation&) = delete;
    ScopedUniformAllocation& operator=(const ScopedUniformAllocation&) = delete;

    uint8_t* Data() const { return m_allocation.data; }
    const BufferBinding& Binding() const { return m_allocation.binding; }

private:
    UniformLinearBuffer* m_buffer;
    UniformLinearBuffer::Allocation m_allocation;
};

} // namespace Graphics::OGL
