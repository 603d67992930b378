/*
 * Records vertex layouts in vertex array objects, so that drawing a mesh needs one bind.
 * BuildVAOFromDesc describes attributes and binding points without buffers, and the MeshObject
 * constructor then attaches its own buffers to the result.
 */
#include "graphics/opengl/MeshObjectGL.h"

#include "graphics/opengl/VertexBufferGL.h"

#include <GL/glew.h>

namespace Graphics::OGL {

uint32_t BuildVAOFromDesc(const VertexFormatDesc& desc) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);

    for (uint32_t i = 0; i < desc.NumAttribs(); i++) {
        const VertexAttribDesc& attrib = desc.attribs[i];
        const VertexAttribFormat format = VertexAttribFormat(attrib.format);
        const VertexAttribFormatInfo info = GetVertexAttribFormatInfo(format);
        const bool isColor = format == ATTRIB_FORMAT_UBYTE4;
        // A format spanning several locations takes consecutive ones: with a spacing of 16 and
        // offset 0, the second starts at byte 16. Colour bytes are normalised, so 255 reads as
        // 1.0.
        for (uint32_t j = 0; j < info.locations; j++) {
            const GLuint location = attrib.location + j;
            glEnableVertexAttribArray(location);
            glVertexAttribFormat(location, info.components, isColor ? GL_UNSIGNED_BYTE : GL_FLOAT,
                                 isColor ? GL_TRUE : GL_FALSE, attrib.offset + j * info.locationSpacing);
            glVertexAttribBinding(location, attrib.binding);
        }
    }

    // Stops at the first disabled binding, so enabled ones must be contiguous from 0. Rate 1
    // advances per instance, other rates per vertex.
    for (uint32_t i = 0; i < VertexFormatDesc::MAX_BINDINGS && desc.bindings[i].enabled; i++)
        glVertexBindingDivisor(i, desc.bindings[i].rate == 1 ? 1 : 0);

    glBindVertexArray(0);
    return vao;
}

MeshObject::MeshObject(const VertexFormatDesc& desc, Graphics::VertexBuffer* vertexBuffer,
                       Graphics::IndexBuffer* indexBuffer)
    : m_vertexBuffer(vertexBuffer), m_indexBuffer(indexBuffer), m_format(desc) {
    m_vertexArray = BuildVAOFromDesc(desc);
    glBindVertexArray(m_vertexArray);
    glBindVertexBuffer(0, static_cast<OGL::VertexBuffer*>(vertexBuffer)->GetBuffer(), 0,
                       desc.bindings[0].stride);
    // The element buffer binding is part of the vertex array's state, so it has to be made while
    // that array is bound.
    if (indexBuffer)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<OGL::IndexBuffer*>(indexBuffer)->GetBuffer());
    glBindVertexArray(0);
}

MeshObject::~MeshObject() {
    glDeleteVertexArrays(1, &m_vertexArray);
}

void MeshObject::Bind() {
    glBindVertexArray(m_vertexArray);
}
void MeshObject::Release() {
    glBindVertexArray(0);
}

} // namespace Graphics::OGL
