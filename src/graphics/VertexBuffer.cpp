/*
 * Keeps a vertex buffer's used count within its capacity; a refused count changes nothing.
 */
#include "graphics/VertexBuffer.h"

namespace Graphics {

bool VertexBuffer::SetVertexCount(uint32_t count) {
    if (count > m_capacity)
        return false;
    m_size = count;
    return true;
}

} // namespace Graphics
