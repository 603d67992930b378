/*
 * Collects vertex attributes in separate arrays and interleaves them into a GPU buffer. The
 * attribute set fixed at construction decides which arrays are reserved, checked and written,
 * while Add appends without consulting it. FillVertexBuffer derives the layout from that set, maps
 * the buffer and leaves the copying to WriteToBuffer, which also works on plain memory with a
 * given description.
 */
#include "graphics/VertexArray.h"

#include "graphics/VertexBuffer.h"

#include <cstring>

namespace Graphics {

VertexArray::VertexArray(uint32_t attribs_, int reserve) : attribs(attribs_) {
    // A negative reserve is ignored; cast to size_t it would ask for an enormous allocation.
    if (reserve > 0)
        Reserve(size_t(reserve));
}

void VertexArray::Reserve(size_t count) {
    if (attribs & POSITION)
        position.reserve(count);
    if (attribs & DIFFUSE)
        diffuse.reserve(count);
    if (attribs & NORMAL)
        normal.reserve(count);
    if (attribs & UV0)
        uv0.reserve(count);
    if (attribs & TANGENT)
        tangent.reserve(count);
}

void VertexArray::Clear(size_t count) {
    position.clear();
    normal.clear();
    diffuse.clear();
    uv0.clear();
    tangent.clear();
    if (count != 0)
        Reserve(count);
}

// The Add overloads fill just the arrays they name. Mixing them can leave an array shorter than
// position, which ArraysComplete later rejects if the set includes it. Tangents have no overload
// and are appended to the public array directly.
void VertexArray::Add(const vector3f& pos, const Color4ub& color) {
    position.push_back(pos);
    diffuse.push_back(color);
}

void VertexArray::Add(const vector3f& pos, const vector3f& norm) {
    position.push_back(pos);
    normal.push_back(norm);
}

void VertexArray::Add(const vector3f& pos, const vector2f& uv) {
    position.push_back(pos);
    uv0.push_back(uv);
}

void VertexArray::Add(const vector3f& pos, const Color4ub& color, const vector2f& uv) {
    position.push_back(pos);
    diffuse.push_back(color);
    uv0.push_back(uv);
}

void VertexArray::Add(const vector3f& pos, const vector3f& norm, const vector2f& uv) {
    position.push_back(pos);
    normal.push_back(norm);
    uv0.push_back(uv);
}

void VertexArray::Set(uint32_t index, const vector3f& pos, const Color4ub& color) {
    // Both sizes are tested because diffuse may be shorter than position.
    if (index >= position.size() || index >= diffuse.size())
        return;
    position[index] = pos;
    diffuse[index] = color;
}

// Longer arrays pass, since only the first n values are read: three positions with two normals
// fail, with four they succeed.
bool VertexArray::ArraysComplete(uint32_t set) const {
    const size_t n = position.size();
    return (!(set & NORMAL) || normal.size() >= n) && (!(set & DIFFUSE) || diffuse.size() >= n) &&
           (!(set & UV0) || uv0.size() >= n) && (!(set & TANGENT) || tangent.size() >= n);
}

namespace {

// Where each value goes and how many bytes it takes.
struct AttribSource {
    const void* base;
    size_t size;
};

// Sets with TANGENT or without POSITION are refused here, though WriteToBuffer itself accepts
// TANGENT.
bool IsFillableSet(uint32_t set) {
    switch (set) {
    case POSITION:
    case POSITION | NORMAL:
    case POSITION | DIFFUSE:
    case POSITION | NORMAL | DIFFUSE:
    case POSITION | UV0:
    case POSITION | NORMAL | UV0:
    case POSITION | DIFFUSE | UV0:
        return true;
    default:
        return false;
    }
}

} // namespace

// Pairs the k-th attribute of the set with desc.attribs[k], so the description must list its
// attributes in AttribsInSet order, as FromAttribSet does. With position, normal and UV the
// offsets are 0, 12 and 24 and the stride 32, so the UV of vertex 2 lands at byte 88.
bool VertexArray::WriteToBuffer(const VertexFormatDesc& desc, uint8_t* dest, size_t destSize) const {
    const size_t stride = desc.bindings[0].stride;
    const size_t count = position.size();
    if (destSize < count * stride || !ArraysComplete(attribs))
        return false;

    VertexAttrib bits[VertexFormatDesc::MAX_ATTRIBS];
    const uint32_t n = VertexFormatDesc::AttribsInSet(attribs, bits, desc.NumAttribs());

    AttribSource sources[VertexFormatDesc::MAX_ATTRIBS];
    size_t offsets[VertexFormatDesc::MAX_ATTRIBS];
    for (uint32_t k = 0; k < n; k++) {
        switch (bits[k]) {
        case POSITION:
            sources[k] = {position.data(), sizeof(vector3f)};
            break;
        case NORMAL:
            sources[k] = {normal.data(), sizeof(vector3f)};
            break;
        case DIFFUSE:
            sources[k] = {diffuse.data(), sizeof(Color4ub)};
            break;
        case UV0:
            sources[k] = {uv0.data(), sizeof(vector2f)};
            break;
        case TANGENT:
            sources[k] = {tangent.data(), sizeof(vector3f)};
            break;
        default:
            // POSITION2D has no array here; size 0 makes the copy loop skip it and leave its bytes
            // as they were.
            sources[k] = {nullptr, 0};
            break;
        }
        offsets[k] = desc.attribs[k].offset;
        // Tested for each attribute before the first copy, so a refusal leaves dest unchanged.
        if (offsets[k] + sources[k].size > stride)
            return false;
    }

    for (size_t j = 0; j < count; j++) {
        uint8_t* vertex = dest + j * stride;
        for (uint32_t k = 0; k < n; k++)
            if (sources[k].size)
                std::memcpy(vertex + offsets[k],
                            static_cast<const uint8_t*>(sources[k].base) + j * sources[k].size,
                            sources[k].size);
    }
    return true;
}

bool VertexArray::FillVertexBuffer(VertexBuffer* buffer) const {
    const uint32_t count = GetNumVerts();
    if (!IsFillableSet(attribs)) {
        buffer->SetVertexCount(count);
        return false;
    }
    const VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(attribs);
    if (buffer->GetCapacity() < count || buffer->GetStride() != desc.bindings[0].stride ||
        !ArraysComplete(attribs))
        return false;
    uint8_t* dest = buffer->Map(BUFFER_MAP_WRITE);
    if (!dest)
        return false;
    // The capacity, stride and array checks above already cover the conditions WriteToBuffer
    // tests. The cast makes the byte count a size_t product.
    WriteToBuffer(desc, dest, size_t(buffer->GetCapacity()) * buffer->GetStride());
    // The count is set before the mapping ends, so that a dynamic buffer
    // uploads every vertex just written.
    buffer->SetVertexCount(count);
    buffer->Unmap();
    return true;
}

} // namespace Graphics
