#pragma once

#include "graphics/VertexBuffer.h"

namespace Graphics {

class UniformBuffer;

// A range of a uniform buffer bound to one uniform block.
struct BufferBinding {
    UniformBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;

    bool operator==(const BufferBinding& other) const = default;
};
static_assert(sizeof(BufferBinding) == 16, "bindings are copied as 16-byte records");

// A buffer of uniform-block values; size and capacity count bytes.
class UniformBuffer : public Mappable {
public:
    virtual void BufferData(size_t size, const void* data) = 0;
    virtual uint8_t* Map(BufferMapMode mode) = 0;

protected:
    explicit UniformBuffer(uint32_t size) : Mappable(size) {}
};

} // namespace Graphics
