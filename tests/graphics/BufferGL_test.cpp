/*
 * Checks the GL buffer wrappers against GL itself: data is written through a mapping, uploaded by
 * the unmap or a flush, and read back by the buffer's GL name. The vertex array tests bind an
 * array and ask GL what it recorded. Order matters in both: written bytes reach GL only with the
 * upload, and the attribute and binding queries answer for the vertex array bound at that moment.
 */
#include "GLTestContext.h"

#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include <cstring>

using namespace Graphics;

using BufferGL = GLTest;

TEST_F(BufferGL, StaticVertexBufferMapsStraightIntoStorage) {
    // Four vertices of 12 bytes make 48 bytes, the 12 floats written below; the GL storage has
    // that size before the first map.
    RefCountedPtr<OGL::VertexBuffer> vb(new OGL::VertexBuffer(BUFFER_USAGE_STATIC, 4, 12));
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, vb->GetBuffer()), 48);
    float* data = reinterpret_cast<float*>(vb->Map(BUFFER_MAP_WRITE));
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 12; i++)
        data[i] = float(i) * 0.5f;
    vb->Unmap();
    EXPECT_EQ(vb->GetMapMode(), BUFFER_MAP_NONE);
    const std::vector<float> back = ReadBuffer<float>(GL_ARRAY_BUFFER, vb->GetBuffer(), 12);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(back[i], float(i) * 0.5f);
}

TEST_F(BufferGL, DynamicVertexBufferUploadsOnlyTheVerticesInUse) {
    RefCountedPtr<OGL::VertexBuffer> vb(new OGL::VertexBuffer(BUFFER_USAGE_DYNAMIC, 100, 24));
    uint8_t* data = vb->Map(BUFFER_MAP_WRITE);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 240; i++)
        data[i] = uint8_t(i);
    // The count has to be set before the unmap, which uploads by it: 10 of the 100 vertices at 24
    // bytes are 240 bytes, and the GL buffer gets that size, not 2400.
    EXPECT_TRUE(vb->SetVertexCount(10));
    vb->Unmap();
    ASSERT_EQ(BufferSize(GL_ARRAY_BUFFER, vb->GetBuffer()), 240);
    const std::vector<uint8_t> back = ReadBuffer<uint8_t>(GL_ARRAY_BUFFER, vb->GetBuffer(), 240);
    for (int i = 0; i < 240; i++)
        ASSERT_EQ(back[i], uint8_t(i));

    // One vertex more than the capacity of 100 is refused, and the count stays at 10.
    EXPECT_FALSE(vb->SetVertexCount(101));
    EXPECT_EQ(vb->GetSize(), 10u);
}

TEST_F(BufferGL, RangeMappingUploadsOnFlushOnly) {
    RefCountedPtr<OGL::VertexBuffer> vb(new OGL::VertexBuffer(BUFFER_USAGE_DYNAMIC, 8, 4));
    // A range past the end is refused rather than handed out.
    EXPECT_EQ(vb->MapRange(BUFFER_MAP_WRITE, 28, 8), nullptr);

    // Offset and length are in bytes. The buffer holds 8 * 4 = 32, so this range is bytes 8 to 15,
    // while the refused one would have ended at 36.
    uint8_t* range = vb->MapRange(BUFFER_MAP_WRITE, 8, 8);
    ASSERT_NE(range, nullptr);
    std::memset(range, 0xAB, 8);
    // Unmapping with false uploads nothing, so GL still reads 0 at byte 8 until FlushRange sends
    // the bytes.
    vb->UnmapRange(false);
    EXPECT_EQ(ReadBuffer<uint8_t>(GL_ARRAY_BUFFER, vb->GetBuffer(), 1, 8)[0], 0);

    vb->FlushRange(8, 8);
    const std::vector<uint8_t> back = ReadBuffer<uint8_t>(GL_ARRAY_BUFFER, vb->GetBuffer(), 32);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(back[i], i >= 8 && i < 16 ? 0xAB : 0) << i;

    range = vb->MapRange(BUFFER_MAP_WRITE, 0, 4);
    std::memset(range, 0x11, 4);
    // With true the unmap uploads the range itself, and no FlushRange is needed.
    vb->UnmapRange(true);
    EXPECT_EQ(ReadBuffer<uint8_t>(GL_ARRAY_BUFFER, vb->GetBuffer(), 1)[0], 0x11);
}

TEST_F(BufferGL, IndexBuffersMapOnlyInTheirOwnWidth) {
    RefCountedPtr<OGL::IndexBuffer> ib16(new OGL::IndexBuffer(6, BUFFER_USAGE_DYNAMIC, false));
    // The last constructor argument chose 16-bit indices, so the 32-bit Map returns null and Map16
    // is the one to use.
    EXPECT_EQ(ib16->Map(BUFFER_MAP_WRITE), nullptr);
    uint16_t* indices = ib16->Map16(BUFFER_MAP_WRITE);
    ASSERT_NE(indices, nullptr);
    const uint16_t values[6] = {0, 1, 2, 2, 1, 65535};
    std::memcpy(indices, values, sizeof(values));
    ib16->Unmap();
    EXPECT_EQ(ReadBuffer<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, ib16->GetBuffer(), 6),
              std::vector<uint16_t>(values, values + 6));

    RefCountedPtr<OGL::IndexBuffer> ib32(new OGL::IndexBuffer(3, BUFFER_USAGE_STATIC, true));
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, ib32->GetBuffer()), 12);
    uint32_t* wide = ib32->Map(BUFFER_MAP_WRITE);
    ASSERT_NE(wide, nullptr);
    wide[0] = 7;
    // Does not fit in 16 bits: cut down to them it would read back as 4464.
    wide[1] = 70000;
    wide[2] = 0xFFFFFFFF;
    ib32->Unmap();
    EXPECT_EQ(ReadBuffer<uint32_t>(GL_ELEMENT_ARRAY_BUFFER, ib32->GetBuffer(), 3),
              (std::vector<uint32_t>{7, 70000, 0xFFFFFFFF}));
}

TEST_F(BufferGL, MeshBindsItsBuffersIntoItsVertexArray) {
    const VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE);
    RefCountedPtr<OGL::VertexBuffer> vb(new OGL::VertexBuffer(BUFFER_USAGE_STATIC, 3, 16));
    RefCountedPtr<OGL::IndexBuffer> ib(new OGL::IndexBuffer(3, BUFFER_USAGE_STATIC, false));
    // The first round has no index buffer, and its mesh must leave the element binding at 0.
    for (OGL::IndexBuffer* indices : {static_cast<OGL::IndexBuffer*>(nullptr), ib.Get()}) {
        RefCountedPtr<OGL::MeshObject> mesh(new OGL::MeshObject(desc, vb.Get(), indices));
        mesh->Bind();
        // The element and vertex buffer bindings are state of the bound vertex array, so they are
        // read between Bind and Release.
        GLint element = -1, vertexBinding = -1, stride = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
        glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, 0, &vertexBinding);
        glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, 0, &stride);
        mesh->Release();
        EXPECT_EQ(element, indices ? GLint(ib->GetBuffer()) : 0);
        EXPECT_EQ(vertexBinding, GLint(vb->GetBuffer()));
        EXPECT_EQ(stride, 16);
        EXPECT_EQ(mesh->GetIndexBuffer(), indices);
    }
    // The meshes are gone; the buffers are ours alone again.
    EXPECT_EQ(vb->GetRefCount(), 1);
    EXPECT_EQ(ib->GetRefCount(), 1);
}

TEST_F(BufferGL, VertexArrayDeclaresEveryLocationOfEachAttribute) {
    VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE);
    // A matrix takes four consecutive locations of 16 bytes each: 6 to 9, at offsets 0, 16, 32 and
    // 48 of binding 1, whose stride is 64.
    desc.attribs[2] = {ATTRIB_FORMAT_MAT4, 6, 1, 0};
    desc.bindings[1] = {64, 1, 1};
    const GLuint vao = OGL::BuildVAOFromDesc(desc);
    glBindVertexArray(vao);

    struct Expected {
        GLuint location;
        GLint size, type, normalized, offset, binding;
    };
    const Expected expected[] = {
        {0, 3, GL_FLOAT, GL_FALSE, 0, 0},  {2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12, 0},
        {6, 4, GL_FLOAT, GL_FALSE, 0, 1},  {7, 4, GL_FLOAT, GL_FALSE, 16, 1},
        {8, 4, GL_FLOAT, GL_FALSE, 32, 1}, {9, 4, GL_FLOAT, GL_FALSE, 48, 1},
    };
    for (const Expected& e : expected) {
        GLint enabled = 0, size = 0, type = 0, normalized = 0, offset = 0, binding = 0;
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &offset);
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_BINDING, &binding);
        EXPECT_EQ(enabled, GL_TRUE) << e.location;
        EXPECT_EQ(size, e.size) << e.location;
        EXPECT_EQ(type, e.type) << e.location;
        EXPECT_EQ(normalized, e.normalized) << e.location;
        EXPECT_EQ(offset, e.offset) << e.location;
        EXPECT_EQ(binding, e.binding) << e.location;
    }
    // Location 1 has no attribute here and must stay disabled. Divisor 1 advances binding 1 once
    // per instance; binding 0 advances per vertex.
    GLint unused = -1, divisor0 = -1, divisor1 = -1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &unused);
    glGetIntegeri_v(GL_VERTEX_BINDING_DIVISOR, 0, &divisor0);
    glGetIntegeri_v(GL_VERTEX_BINDING_DIVISOR, 1, &divisor1);
    EXPECT_EQ(unused, GL_FALSE);
    EXPECT_EQ(divisor0, 0);
    EXPECT_EQ(divisor1, 1);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
}
