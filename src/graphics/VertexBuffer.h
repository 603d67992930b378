#pragma once

#include "core/RefCounted.h"
#include "graphics/VertexFormat.h"

#include <cstddef>
#include <cstdint>

namespace Graphics {

enum BufferUsage : uint8_t {
    BUFFER_USAGE_STATIC = 0,
    BUFFER_USAGE_DYNAMIC = 1, // rewritten often; keeps a CPU shadow copy
};

enum BufferMapMode : int32_t {
    BUFFER_MAP_NONE = 0,
    BUFFER_MAP_WRITE = 1,
    BUFFER_MAP_READ = 2,
};

// Common base of every GPU buffer that can be mapped for reading or writing.
class Mappable : public RefCounted {
public:
    virtual void Unmap() = 0;

    BufferMapMode GetMapMode() const { return m_mapMode; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }

protected:
    explicit Mappable(uint32_t size) : m_size(size), m_capacity(size) {}

    BufferMapMode m_mapMode = BUFFER_MAP_NONE;
    uint32_t m_size;     // elements in use
    uint32_t m_capacity; // elements allocated
};

class VertexBuffer : public Mappable {
public:
    virtual void UnmapRange(bool flush) = 0;
    virtual void FlushRange(uint32_t offset, uint32_t size) = 0;
    virtual void Reallocate(size_t size, const void* data) = 0;
    virtual void Reset() = 0;
    virtual void Bind() = 0;
    virtual void Release() = 0;
    virtual uint8_t* Map(BufferMapMode mode) = 0;
    virtual uint8_t* MapRange(BufferMapMode mode, uint32_t offset, uint32_t size) = 0;

    // Sets how many vertices are in use; refuses more than the capacity.
    bool SetVertexCount(uint32_t count);

    uint32_t GetStride() const { return m_stride; }
    BufferUsage GetUsage() const { return m_usage; }

protected:
    VertexBuffer(BufferUsage usage, uint32_t count, uint32_t stride)
        : Mappable(count), m_stride(stride), m_usage(usage) {}

    uint32_t m_stride;
    BufferUsage m_usage;
};

class IndexBuffer : public Mappable {
public:
    virtual uint32_t* Map(BufferMapMode mode) = 0;
    virtual uint16_t* Map16(BufferMapMode mode) = 0;
    virtual void Reallocate(size_t size, const void* data) = 0;
    virtual void Bind() = 0;
    virtual void Release() = 0;

    uint32_t GetIndexCount() const { return m_indexCount; }
    bool Is32Bit() const { return m_is32bit; }
    uint32_t GetElementSize() const { return m_is32bit ? 4 : 2; }
    BufferUsage GetUsage() const { return m_usage; }

protected:
    IndexBuffer(uint32_t count, BufferUsage usage, bool is32bit)
        : Mappable(count), m_indexCount(count), m_is32bit(is32bit), m_usage(usage) {}

    uint32_t m_indexCount;
    bool m_is32bit;
    BufferUsage m_usage;
};

// A vertex buffer, an optional index buffer and their layout, drawn as one.
class MeshObject : public RefCounted {
public:
    virtual void Bind() = 0;
    virtual void Release() = 0;
    virtual VertexBuffer* GetVertexBuffer() const = 0;
    virtual IndexBuffer* GetIndexBuffer() const = 0;
    virtual const VertexFormatDesc& GetFormat() const = 0;
};

} // namespace Graphics
