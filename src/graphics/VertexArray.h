#pragma once

#include "core/Color.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "graphics/VertexFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Graphics {

class VertexBuffer;

// Vertices built on the CPU one at a time, one array per attribute, before
// they go to a GPU buffer. The number of vertices is the number of positions.
class VertexArray {
public:
    explicit VertexArray(uint32_t attribs, int reserve = 0);

    uint32_t GetAttributeSet() const { return attribs; }
    bool HasAttrib(VertexAttrib attrib) const { return (attribs & attrib) != 0; }
    uint32_t GetNumVerts() const { return uint32_t(position.size()); }
    bool IsEmpty() const { return position.empty(); }

    // Reserves room in the arrays of the attributes in the set.
    void Reserve(size_t count);
    // Empties every array, keeping its storage; then reserves count when non-zero.
    void Clear(size_t count = 0);

    void Add(const vector3f& pos, const Color4ub& color);
    void Add(const vector3f& pos, const vector3f& norm);
    void Add(const vector3f& pos, const vector2f& uv);
    void Add(const vector3f& pos, const Color4ub& color, const vector2f& uv);
    void Add(const vector3f& pos, const vector3f& norm, const vector2f& uv);
    // Overwrites one vertex's position and colour; ignored past the end.
    void Set(uint32_t index, const vector3f& pos, const Color4ub& color);

    // Writes the vertices interleaved in the layout FromAttribSet gives the
    // set. False, writing nothing, for a set of no known layout, a buffer
    // without room or of another stride, or an attribute array shorter than
    // the positions; for an unknown set the buffer's vertex count is still set.
    bool FillVertexBuffer(VertexBuffer* buffer) const;
    // Writes the vertices at the offsets of a description; false, writing
    // nothing, when the destination is too small, an attribute does not fit
    // its vertex, or an attribute array is shorter than the positions.
    bool WriteToBuffer(const VertexFormatDesc& desc, uint8_t* dest, size_t destSize) const;

    std::vector<vector3f> position;
    std::vector<vector3f> normal;
    std::vector<Color4ub> diffuse;
    std::vector<vector2f> uv0;
    std::vector<vector3f> tangent;

private:
    // True when every array the set names holds a value for every vertex.
    bool ArraysComplete(uint32_t set) const;

    uint32_t attribs;
};

} // namespace Graphics
