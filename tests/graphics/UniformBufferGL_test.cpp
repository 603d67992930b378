#include "GLTestContext.h"

#include "graphics/opengl/UniformBufferGL.h"

#include <cstring>
#include <iterator>
#include <vector>

using namespace Graphics;

using UniformBufferGL = GLTest;

TEST_F(UniformBufferGL, AllocationsStartOnMultiplesOf256) {
    OGL::UniformLinearBuffer buffer(4096);
    const uint32_t sizes[] = {1, 256, 257};
    const uint32_t offsets[] = {0, 256, 512};
    for (int i = 0; i < 3; i++) {
        const OGL::UniformLinearBuffer::Allocation a = buffer.Allocate(sizes[i]);
        ASSERT_NE(a.data, nullptr);
        EXPECT_EQ(a.binding.buffer, &buffer);
        EXPECT_EQ(a.binding.offset, offsets[i]);
        EXPECT_EQ(a.binding.size, sizes[i]);
        EXPECT_EQ(buffer.GetMapMode(), BUFFER_MAP_WRITE);
        buffer.Unmap();
    }
    EXPECT_EQ(buffer.GetSize(), 1024u);
    EXPECT_EQ(buffer.GetNumAllocs(), 3u);

    // The next frame follows this one's blocks.
    buffer.Reset();
    EXPECT_EQ(buffer.Allocate(16).binding.offset, 1024u);
    EXPECT_EQ(buffer.GetNumAllocs(), 1u);
}

// Draws may still read a frame's blocks after its end, so the next frame's
// follow them; the buffer starts over (a new store) only once its tail could
// not hold twice the frame just ended, and a frame that used nothing leaves
// it as it was.
TEST_F(UniformBufferGL, FramesFollowEachOtherUntilTheTailRunsShort) {
    OGL::UniformLinearBuffer buffer(4096);
    struct Frame {
        uint32_t bytes;
        uint32_t offset;
    };
    const Frame frames[] = {{1024, 0}, {1024, 1024}, {1024, 2048}, {512, 0}, {0, 512}, {256, 512}};
    BufferBinding previous;
    uint8_t previousValue = 0;
    for (size_t i = 0; i < std::size(frames); i++) {
        SCOPED_TRACE(i);
        const uint8_t value = uint8_t(i + 1);
        if (frames[i].bytes > 0) {
            const std::vector<uint8_t> block(frames[i].bytes, value);
            const BufferBinding binding = buffer.Write(block.data(), frames[i].bytes);
            EXPECT_EQ(binding.offset, frames[i].offset);
            buffer.Commit();
            previous = binding;
            previousValue = value;
        }
        buffer.Reset();
        if (previous.buffer && buffer.GetSize() > 0) {
            // Not started over: the last frame's blocks are still there.
            EXPECT_EQ(
                ReadBuffer<uint8_t>(GL_UNIFORM_BUFFER, buffer.GetBuffer(), previous.size, previous.offset),
                std::vector<uint8_t>(previous.size, previousValue));
        }
    }
}

TEST_F(UniformBufferGL, CommitUploadsOnlyWhatIsNew) {
    OGL::UniformLinearBuffer buffer(1024);
    const uint32_t first[4] = {1, 2, 3, 4};
    const BufferBinding a = buffer.Write(first, sizeof(first));
    buffer.Commit();
    EXPECT_EQ(buffer.GetCommitted(), 256u);
    EXPECT_EQ(ReadBuffer<uint32_t>(GL_UNIFORM_BUFFER, buffer.GetBuffer(), 4, a.offset),
              std::vector<uint32_t>(first, first + 4));

    const uint32_t second[2] = {9, 8};
    const BufferBinding b = buffer.Write(second, sizeof(second));
    buffer.Commit();
    buffer.Commit();
    EXPECT_EQ(buffer.GetCommitted(), 512u);
    EXPECT_EQ(ReadBuffer<uint32_t>(GL_UNIFORM_BUFFER, buffer.GetBuffer(), 2, b.offset),
              std::vector<uint32_t>(second, second + 2));
    // The first block was not sent again over what is on the GPU.
    EXPECT_EQ(ReadBuffer<uint32_t>(GL_UNIFORM_BUFFER, buffer.GetBuffer(), 4, a.offset),
              std::vector<uint32_t>(first, first + 4));
}

// A request beyond the free tail must not write past the shadow block.
TEST_F(UniformBufferGL, RequestsBeyondTheFreeTailAreRefused) {
    constexpr uint32_t capacity = 0x100000;
    OGL::UniformLinearBuffer buffer(capacity);
    ASSERT_NE(buffer.Allocate(capacity - 512).data, nullptr);
    EXPECT_EQ(buffer.GetFreeSize(), 512u);
    ASSERT_NE(buffer.Allocate(256).data, nullptr);
    EXPECT_EQ(buffer.GetFreeSize(), 256u);

    EXPECT_EQ(buffer.Allocate(257).data, nullptr);
    std::vector<uint8_t> big(capacity + 1, 0x5A);
    EXPECT_EQ(buffer.Write(big.data(), uint32_t(big.size())).buffer, nullptr);
    EXPECT_EQ(buffer.GetFreeSize(), 256u);
    EXPECT_EQ(buffer.Allocate(256).binding.offset, capacity - 256);
    EXPECT_EQ(buffer.GetFreeSize(), 0u);
    EXPECT_EQ(buffer.Allocate(1).data, nullptr);
    buffer.Unmap();
}

TEST_F(UniformBufferGL, PlainBufferMapsAndRefusesOversizedData) {
    OGL::UniformBuffer buffer(64, BUFFER_USAGE_DYNAMIC);
    float values[16];
    for (int i = 0; i < 16; i++)
        values[i] = float(i);
    buffer.BufferData(sizeof(values), values);
    float* mapped = reinterpret_cast<float*>(buffer.Map(BUFFER_MAP_READ));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[15], 15.0f);
    buffer.Unmap();

    std::vector<float> tooMuch(17, -1.0f);
    buffer.BufferData(tooMuch.size() * sizeof(float), tooMuch.data());
    EXPECT_EQ(ReadBuffer<float>(GL_UNIFORM_BUFFER, buffer.GetBuffer(), 1, 60)[0], 15.0f);

    buffer.BindRange(3, 0, 64);
    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(bound, GLint(buffer.GetBuffer()));
}
