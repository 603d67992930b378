#pragma once

#include <cstdint>

namespace Graphics {

// Bit mask of the standard vertex attributes; the enumeration order below is
// the order in which they are laid out in a vertex.
enum VertexAttrib : uint32_t {
    POSITION = 1 << 0,
    NORMAL = 1 << 1,
    DIFFUSE = 1 << 2,
    UV0 = 1 << 3,
    TANGENT = 1 << 5,
    POSITION2D = 1 << 7,
};

enum VertexAttribFormat : uint8_t {
    ATTRIB_FORMAT_NONE = 0,
    ATTRIB_FORMAT_FLOAT = 1,
    ATTRIB_FORMAT_FLOAT2 = 2,
    ATTRIB_FORMAT_FLOAT3 = 3,
    ATTRIB_FORMAT_FLOAT4 = 4,
    ATTRIB_FORMAT_UBYTE4 = 5,
    ATTRIB_FORMAT_MAT3 = 6,
    ATTRIB_FORMAT_MAT4x3 = 7,
    ATTRIB_FORMAT_MAT4 = 8,
};

// Shape of one attribute format: how many shader locations it takes, how many
// components each has, and how many bytes it occupies in a vertex.
struct VertexAttribFormatInfo {
    uint8_t components;
    uint8_t locations;
    uint8_t bytes;
    uint8_t locationSpacing;
};
VertexAttribFormatInfo GetVertexAttribFormatInfo(VertexAttribFormat format);

struct VertexAttribDesc {
    uint8_t format;
    uint8_t location;
    uint16_t binding : 4;
    uint16_t offset : 12;
};

struct VertexBindingDesc {
    uint16_t stride;
    uint8_t enabled;
    uint8_t rate; // 0 per vertex, 1 per instance
};

// A vertex layout; a plain 64-byte value hashed and compared bytewise.
struct VertexFormatDesc {
    static constexpr uint32_t MAX_ATTRIBS = 12;
    static constexpr uint32_t MAX_BINDINGS = 4;

    VertexAttribDesc attribs[MAX_ATTRIBS]{};
    VertexBindingDesc bindings[MAX_BINDINGS]{};

    static VertexFormatDesc FromAttribSet(uint32_t attribMask);
    // Writes the attribute bits of the mask in layout order; returns how many were written.
    static uint32_t AttribsInSet(uint32_t attribMask, VertexAttrib* out, uint32_t capacity);

    uint32_t NumAttribs() const;
    uint64_t Hash() const;
};
static_assert(sizeof(VertexFormatDesc) == 64, "vertex format descriptions are hashed as 64 bytes");

} // namespace Graphics
