/*
 * Checks how the separate attribute arrays of a VertexArray become one interleaved block of
 * vertices. WriteToBuffer is tried on plain memory, then FillVertexBuffer on OpenGL buffers whose
 * bytes are read back. The layout follows from the attribute set, and the positions give the
 * vertex count that the other arrays must match. The VertexArrayGL tests need the context from
 * GLTest; the ones before them do not.
 */
#include "graphics/VertexArray.h"
#include "graphics/opengl/VertexBufferGL.h"

#include "GLTestContext.h"

#include <cstring>

using namespace Graphics;

namespace {

// Copies the bytes out, so the offset needs no alignment for T. There is no bounds check: offset
// plus the size of T must stay within the bytes.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace

TEST(VertexArray, WritesInterleavedAtTheLayoutOffsets) {
    VertexArray va(POSITION | DIFFUSE | UV0);
    va.Add(vector3f(1, 2, 3), Color4ub(10, 20, 30, 40), vector2f(0.25f, 0.5f));
    va.Add(vector3f(4, 5, 6), Color4ub(50, 60, 70, 80), vector2f(0.75f, 1.0f));
    const VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(va.GetAttributeSet());

    // Two vertices of 24 bytes each. The filler 0xEE makes untouched bytes recognisable in the
    // refusal checks.
    std::vector<uint8_t> out(48, 0xEE);
    ASSERT_TRUE(va.WriteToBuffer(desc, out.data(), out.size()));
    // position at 0, colour at 12, uv0 at 16; the second vertex at 24.
    EXPECT_EQ(At<float>(out, 0), 1.0f);
    EXPECT_EQ(At<float>(out, 8), 3.0f);
    EXPECT_EQ(out[12], 10);
    EXPECT_EQ(out[15], 40);
    EXPECT_EQ(At<float>(out, 16), 0.25f);
    EXPECT_EQ(At<float>(out, 20), 0.5f);
    EXPECT_EQ(At<float>(out, 24), 4.0f);
    EXPECT_EQ(out[36], 50);
    // The second vertex starts at 24, its uv at 24 + 16 = 40, and the second uv component at 44.
    EXPECT_EQ(At<float>(out, 44), 1.0f);

    // One byte short for two vertices: the write is refused as a whole, without even the first
    // vertex being stored.
    std::vector<uint8_t> small(47, 0xEE);
    EXPECT_FALSE(va.WriteToBuffer(desc, small.data(), small.size()));
    EXPECT_EQ(small, std::vector<uint8_t>(47, 0xEE));
}

TEST(VertexArray, RefusesAttributeArraysShorterThanThePositions) {
    VertexArray va(POSITION | DIFFUSE);
    va.Add(vector3f(1, 2, 3), vector3f(0, 0, 1)); // fills normals, not colours
    // Now there are two positions but only one colour, so interleaving would read past the end of
    // the colours.
    va.Add(vector3f(4, 5, 6), Color4ub(1, 2, 3, 4));
    std::vector<uint8_t> out(32, 0xEE);
    EXPECT_FALSE(
        va.WriteToBuffer(VertexFormatDesc::FromAttribSet(va.GetAttributeSet()), out.data(), out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE));
}

TEST(VertexArray, ClearKeepsStorageAndReservesOnlyTheSet) {
    VertexArray va(POSITION | UV0);
    va.Clear(100);
    EXPECT_GE(va.position.capacity(), 100u);
    EXPECT_GE(va.uv0.capacity(), 100u);
    // A vector that was never reserved has no capacity, which shows that Clear skipped an
    // attribute outside the set.
    EXPECT_EQ(va.diffuse.capacity(), 0u);
    va.Add(vector3f(1, 1, 1), vector2f(0, 0));
    // Asking for 0 empties the arrays but does not shrink them, so refilling needs no new
    // allocation.
    va.Clear(0);
    EXPECT_TRUE(va.IsEmpty());
    EXPECT_TRUE(va.uv0.empty());
    EXPECT_GE(va.position.capacity(), 100u);
}

TEST(VertexArray, SetPastTheEndChangesNothing) {
    VertexArray va(POSITION | DIFFUSE);
    va.Add(vector3f(1, 2, 3), Color4ub(1, 2, 3, 4));
    va.Set(0, vector3f(7, 8, 9), Color4ub(9, 9, 9, 9));
    // An index past the end is ignored; the arrays do not grow to reach it.
    va.Set(5, vector3f(0, 0, 0), Color4ub(0, 0, 0, 0));
    EXPECT_EQ(va.GetNumVerts(), 1u);
    EXPECT_EQ(va.position[0].z, 9.0f);
    EXPECT_EQ(va.diffuse[0], Color4ub(9, 9, 9, 9));
}

using VertexArrayGL = GLTest;

// Each known set is written into a real buffer and read back from OpenGL.
TEST_F(VertexArrayGL, FillsStaticAndDynamicBuffersOfEveryKnownLayout) {
    // An offset of 0 can stand for "absent" because the position fills the first 12 bytes in every
    // case.
    struct Case {
        uint32_t set;
        uint32_t stride;
        uint32_t colorOffset; // 0: no colour
        uint32_t uvOffset;    // 0: no uv
    };
    const Case cases[] = {
        {POSITION, 12, 0, 0},
        {POSITION | NORMAL, 24, 0, 0},
        {POSITION | DIFFUSE, 16, 12, 0},
        {POSITION | NORMAL | DIFFUSE, 28, 24, 0},
        {POSITION | UV0, 20, 0, 12},
        {POSITION | NORMAL | UV0, 32, 0, 24},
        {POSITION | DIFFUSE | UV0, 24, 12, 16},
    };
    for (BufferUsage usage : {BUFFER_USAGE_STATIC, BUFFER_USAGE_DYNAMIC}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "set " << c.set << " usage " << int(usage));
            VertexArray va(c.set);
            for (int i = 0; i < 3; i++) {
                // The arrays are filled directly, since one loop can then serve every set without
                // choosing an Add overload. Values vary with the index, so a wrong stride is
                // noticed.
                va.position.push_back(vector3f(float(i), 10.0f + i, 20.0f + i));
                if (c.set & NORMAL)
                    va.normal.push_back(vector3f(0, 0, 1));
                if (c.set & DIFFUSE)
                    va.diffuse.push_back(Color4ub(uint8_t(100 + i), 0, 0, 255));
                if (c.set & UV0)
                    va.uv0.push_back(vector2f(0.5f * i, 0.0f));
            }
            // Room for 4 vertices but 3 are written, so GetSize has to report the filled count and
            // not the capacity.
            RefCountedPtr<OGL::VertexBuffer> buffer(new OGL::VertexBuffer(usage, 4, c.stride));
            ASSERT_TRUE(va.FillVertexBuffer(buffer.Get()));
            EXPECT_EQ(buffer->GetSize(), 3u);
            const auto bytes = ReadBuffer<uint8_t>(GL_ARRAY_BUFFER, buffer->GetBuffer(), 3 * c.stride);
            for (uint32_t i = 0; i < 3; i++) {
                EXPECT_EQ(At<float>(bytes, i * c.stride), float(i));
                EXPECT_EQ(At<float>(bytes, i * c.stride + 8), 20.0f + i);
                if (c.colorOffset) {
                    EXPECT_EQ(bytes[i * c.stride + c.colorOffset], 100 + i);
                }
                if (c.uvOffset) {
                    EXPECT_EQ(At<float>(bytes, i * c.stride + c.uvOffset), 0.5f * i);
                }
            }
        }
    }
}

TEST_F(VertexArrayGL, UnknownSetOnlySetsTheCount) {
    VertexArray va(POSITION | TANGENT);
    va.position.assign(2, vector3f(1, 1, 1));
    va.tangent.assign(2, vector3f(0, 1, 0));
    // The stride of 24 fits position plus tangent and there is room for both vertices, so the
    // refusal is due to the set alone.
    RefCountedPtr<OGL::VertexBuffer> buffer(new OGL::VertexBuffer(BUFFER_USAGE_DYNAMIC, 4, 24));
    EXPECT_FALSE(va.FillVertexBuffer(buffer.Get()));
    EXPECT_EQ(buffer->GetSize(), 2u);
}

TEST_F(VertexArrayGL, RefusesABufferWithoutRoom) {
    VertexArray va(POSITION);
    va.position.assign(5, vector3f(1, 1, 1));
    RefCountedPtr<OGL::VertexBuffer> small(new OGL::VertexBuffer(BUFFER_USAGE_DYNAMIC, 4, 12));
    EXPECT_FALSE(va.FillVertexBuffer(small.Get()));
    // Here 5 vertices would fit in 8, but the stride is 16 where position alone takes 12.
    RefCountedPtr<OGL::VertexBuffer> wrongStride(new OGL::VertexBuffer(BUFFER_USAGE_DYNAMIC, 8, 16));
    EXPECT_FALSE(va.FillVertexBuffer(wrongStride.Get()));
}
