#pragma once

#include <cstdint>

namespace Graphics::OGL {

// The OpenGL buffer name shared by the OpenGL buffer classes.
class GLBufferBase {
public:
    uint32_t GetBuffer() const { return m_buffer; }

protected:
    uint32_t m_buffer = 0;
};

} // namespace Graphics::OGL
