/*
 * Builds interleaved vertex layouts from attribute bit sets and reports the size of each attribute
 * format. FromAttribSet and AttribsInSet walk the same table, so their results agree index by
 * index, which VertexArray relies on when copying.
 */
#include "graphics/VertexFormat.h"

#include <xxhash.h>

namespace Graphics {

namespace {
struct StandardAttrib {
    VertexAttrib bit;
    VertexAttribFormat format;
    uint8_t location;
};

// The order here is the order of attributes in memory, whatever the bit values; moving an entry
// changes the offsets of existing layouts.
constexpr StandardAttrib standardAttribs[] = {
    {POSITION, ATTRIB_FORMAT_FLOAT3, 0}, {POSITION2D, ATTRIB_FORMAT_FLOAT2, 0},
    {NORMAL, ATTRIB_FORMAT_FLOAT3, 1},   {DIFFUSE, ATTRIB_FORMAT_UBYTE4, 2},
    {UV0, ATTRIB_FORMAT_FLOAT2, 3},      {TANGENT, ATTRIB_FORMAT_FLOAT3, 5},
};
} // namespace

VertexAttribFormatInfo GetVertexAttribFormatInfo(VertexAttribFormat format) {
    switch (format) {
    case ATTRIB_FORMAT_FLOAT:
        return {1, 1, 4, 0};
    case ATTRIB_FORMAT_FLOAT2:
        return {2, 1, 8, 0};
    case ATTRIB_FORMAT_FLOAT3:
        return {3, 1, 12, 0};
    case ATTRIB_FORMAT_FLOAT4:
        return {4, 1, 16, 0};
    case ATTRIB_FORMAT_UBYTE4:
        return {4, 1, 4, 0};
    case ATTRIB_FORMAT_MAT3:
        return {3, 3, 36, 12};
    // Four packed columns of three floats: 48 bytes, columns 12 bytes apart.
    case ATTRIB_FORMAT_MAT4x3:
        return {3, 4, 48, 12};
    case ATTRIB_FORMAT_MAT4:
        return {4, 4, 64, 16};
    default:
        return {0, 0, 0, 0};
    }
}

// Offsets are running sums: position, normal and diffuse get 0, 12 and 24, for a stride of 28.
// Bits absent from the table are ignored.
VertexFormatDesc VertexFormatDesc::FromAttribSet(uint32_t attribMask) {
    VertexFormatDesc desc;
    uint32_t count = 0;
    uint32_t stride = 0;
    for (const StandardAttrib& attrib : standardAttribs) {
        if (!(attribMask & attrib.bit))
            continue;
        desc.attribs[count].format = attrib.format;
        desc.attribs[count].location = attrib.location;
        desc.attribs[count].binding = 0;
        desc.attribs[count].offset = stride;
        stride += GetVertexAttribFormatInfo(attrib.format).bytes;
        count++;
    }
    desc.bindings[0] = {static_cast<uint16_t>(stride), 1, 0};
    return desc;
}

// Stops at capacity, so out needs room for no more than that many entries.
uint32_t VertexFormatDesc::AttribsInSet(uint32_t attribMask, VertexAttrib* out, uint32_t capacity) {
    uint32_t count = 0;
    for (const StandardAttrib& attrib : standardAttribs) {
        if (count == capacity)
            break;
        if (attribMask & attrib.bit)
            out[count++] = attrib.bit;
    }
    return count;
}

// Counts up to the first unused slot, so attributes must be filled without gaps.
uint32_t VertexFormatDesc::NumAttribs() const {
    uint32_t count = 0;
    while (count < MAX_ATTRIBS && attribs[count].format != ATTRIB_FORMAT_NONE)
        count++;
    return count;
}

// Hashes the raw bytes of the whole object, unused slots included, so equal layouts must match
// there too.
uint64_t VertexFormatDesc::Hash() const {
    return XXH64(this, sizeof(VertexFormatDesc), 0);
}

} // namespace Graphics
