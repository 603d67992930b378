/*
 * Runs the renderer from the queue to the pixels: tests queue state changes, draws and blits, look
 * at the command list, flush it and read targets or buffers back from GL. One static renderer
 * serves the whole suite, while each test gets its own 32 by 32 target and vertex-colour material.
 * Queued work reaches a target only with a flush, so ReadPixel before one shows the old contents.
 * TearDown releases the target and empties the list, which keeps commands of one test from running
 * in the next.
 */
#include "graphics/Drawables.h"
#include "graphics/VertexArray.h"
#include "graphics/opengl/CommandList.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/RendererOGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include "GLTestContext.h"
#include "core/FileSystem.h"
#include "core/TerminateSignal.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <memory>

using namespace Graphics;
using Pixel = std::array<uint8_t, 4>;

namespace {

// The complete OpenGL renderer over the shared test context (which it does
// not own: it is given no context to delete), never destroyed.
class CommandListGL : public GLTest {
protected:
    // The null check matters if the suite is set up again: the data source is appended once and
    // the one renderer is kept.
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        if (!s_renderer) {
            FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
            Renderer::Settings settings;
            settings.width = 64;
            settings.height = 64;
            s_renderer = new RendererOGL(nullptr, settings, nullptr);
        }
    }

    // A target that could not be created is a fatal failure here, and the test body then does not
    // run.
    void SetUp() override {
        GLTest::SetUp();
        RenderTargetDesc desc;
        desc.width = 32;
        desc.height = 32;
        desc.colorFormat = TEXTURE_RGBA_8888;
        desc.depthFormat = 1;
        m_target.reset(s_renderer->CreateRenderTarget(desc));
        ASSERT_NE(m_target, nullptr);
        m_material.Reset(s_renderer->CreateMaterial("vtxColor", MaterialDescriptor(), RenderStateDesc(),
                                                    VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE)));
    }

    // Letting go of the target is itself a queued change, so the flush has to follow it. Both come
    // before the fixture's members are destroyed, while m_target still exists.
    void TearDown() override {
        s_renderer->SetRenderTarget(nullptr);
        s_renderer->FlushCommandBuffers();
        s_renderer->EndFrame();
        GLTest::TearDown();
    }

    // One pixel of the test target, x and y from the bottom left.
    Pixel ReadPixel(int x, int y) {
        auto* target = static_cast<OGL::RenderTarget*>(m_target.get());
        // Binds directly in GL and not through the command list, so what is read is the result of
        // the flushes so far.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->GetFramebuffer());
        Pixel p;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return p;
    }

    // A frame on the test target: cleared blue, orthographic over (0..32, 0..32).
    void BeginTargetFrame() {
        s_renderer->SetRenderTarget(m_target.get());
        s_renderer->SetViewport({0, 0, 32, 32});
        s_renderer->ClearScreen(Color4ub(0, 0, 255, 255), true);
        // One unit is one pixel, so quad corners can be given in pixels, and the depth range -1 to
        // 1 has the quads' z of 0 in its middle.
        s_renderer->SetOrthographicProjection(0, 32, 0, 32, -1, 1);
        s_renderer->SetTransform(matrix4x4f::Identity);
    }

    // Two triangles without indices, six vertices in all, sharing the diagonal from (x0, y0) to
    // (x1, y1). Both wind counter-clockwise as long as x0 < x1 and y0 < y1.
    static VertexArray Quad(float x0, float y0, float x1, float y1, Color4ub color) {
        VertexArray va(POSITION | DIFFUSE);
        for (vector3f p : {vector3f(x0, y0, 0), vector3f(x1, y0, 0), vector3f(x1, y1, 0), vector3f(x0, y0, 0),
                           vector3f(x1, y1, 0), vector3f(x0, y1, 0)})
            va.Add(p, color);
        return va;
    }

    static inline RendererOGL* s_renderer = nullptr;
    std::unique_ptr<RenderTarget> m_target;
    RefCountedPtr<Material> m_material;
};

// BLUE is the clear colour of BeginTargetFrame, so reading it means that the frame was cleared and
// nothing was drawn at that pixel.
constexpr Pixel BLUE{0, 0, 255, 255}, RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255};

} // namespace

TEST_F(CommandListGL, StateChangesBeforeTheFirstDrawFoldIntoOnePass) {
    BeginTargetFrame();
    s_renderer->SetViewport({0, 0, 16, 16});
    s_renderer->SetScissor({1, 2, 3, 4});
    s_renderer->ClearDepthBuffer();
    // A reference to the live list: the size checks further down see the commands added after this
    // line.
    const auto& commands = s_renderer->GetCommandList()->GetCommands();
    ASSERT_EQ(commands.size(), 1u);
    const auto& pass = std::get<OGL::CommandList::RenderPassCmd>(commands[0]);
    EXPECT_EQ(pass.target, m_target.get());
    // The later viewport replaced the 32 by 32 one of BeginTargetFrame within the same pass.
    EXPECT_EQ(pass.extents, (ViewportExtents{0, 0, 16, 16}));
    EXPECT_TRUE(pass.setScissor);
    EXPECT_TRUE(pass.clearColors); // the depth clear kept the colour clear
    EXPECT_TRUE(pass.clearDepth);
    EXPECT_EQ(pass.clearColor, Color4ub(0, 0, 255, 255));

    VertexArray quad = Quad(0, 0, 8, 8, Color4ub(255, 0, 0));
    ASSERT_TRUE(s_renderer->DrawBuffer(&quad, m_material.Get()));
    s_renderer->SetScissor({0, 0, 1, 1});
    // The pass, the draw, and a new pass: once a draw follows a pass, a state change can no longer
    // be folded into it, as that would alter the draw already queued.
    ASSERT_EQ(commands.size(), 3u);
    const auto& scissorOnly = std::get<OGL::CommandList::RenderPassCmd>(commands[2]);
    // The new pass carries just what changed, so the target stays the one set before.
    EXPECT_FALSE(scissorOnly.setRenderTarget);
    EXPECT_TRUE(scissorOnly.setScissor);
}

// Drawn through the whole path: the queue, the flush, the shaders and the
// target, then read back.
TEST_F(CommandListGL, QueuedDrawsReachTheTarget) {
    BeginTargetFrame();
    VertexArray left = Quad(0, 0, 16, 32, Color4ub(255, 0, 0));
    VertexArray right = Quad(16, 0, 32, 16, Color4ub(0, 255, 0));
    ASSERT_TRUE(s_renderer->DrawBuffer(&left, m_material.Get()));
    ASSERT_TRUE(s_renderer->DrawBuffer(&right, m_material.Get()));
    // The blue clear is still queued as well, so even the background is not there yet.
    EXPECT_EQ(ReadPixel(4, 4), (Pixel{0, 0, 0, 0})) << "nothing runs before the flush";
    const int32_t flushes = s_renderer->GetStats().GetStatCount(Stats::STAT_NUM_CMDLIST_FLUSHES);
    EXPECT_TRUE(s_renderer->FlushCommandBuffers());
    // The counter tells a real flush from a call that found nothing to do: it rises by one here
    // and stays put for the second call.
    EXPECT_EQ(s_renderer->GetStats().GetStatCount(Stats::STAT_NUM_CMDLIST_FLUSHES), flushes + 1);
    EXPECT_FALSE(s_renderer->FlushCommandBuffers()) << "an empty list is not flushed";
    EXPECT_EQ(s_renderer->GetStats().GetStatCount(Stats::STAT_NUM_CMDLIST_FLUSHES), flushes + 1);
    // The left quad has the full height, the right one ends at y = 16, so (24, 28) lies above it
    // and keeps the clear colour.
    EXPECT_EQ(ReadPixel(4, 28), RED);
    EXPECT_EQ(ReadPixel(24, 4), GREEN);
    EXPECT_EQ(ReadPixel(24, 28), BLUE);
}

// Once a terminate signal came nothing queued is drawn: no frame is shown
// again, and the driver building a shader would hold the ordered end up. In
// a process of its own, which the signal is for; its status tells which
// quads reached the target: the one flushed before the signal (1), the one
// after (2).
TEST_F(CommandListGL, NothingIsDrawnOnceATerminateSignalCame) {
    // In this style the child process runs the test binary anew up to the statement, with a GL
    // context and renderer of its own, instead of going on with a forked copy of the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminateSignal::Catch({std::chrono::minutes(10), std::chrono::minutes(10)});
            BeginTargetFrame();
            VertexArray before = Quad(0, 0, 16, 32, Color4ub(255, 0, 0));
            VertexArray after = Quad(16, 0, 32, 32, Color4ub(0, 255, 0));
            s_renderer->DrawBuffer(&before, m_material.Get());
            s_renderer->FlushCommandBuffers();
            s_renderer->DrawBuffer(&after, m_material.Get());
            ::raise(SIGTERM);
            s_renderer->FlushCommandBuffers();
            std::_Exit((ReadPixel(4, 4) == RED ? 1 : 0) | (ReadPixel(24, 4) == GREEN ? 2 : 0));
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(CommandListGL, ADrawKeepsTheTransformItWasQueuedWith) {
    BeginTargetFrame();
    VertexArray quad = Quad(0, 0, 8, 8, Color4ub(255, 0, 0));
    ASSERT_TRUE(s_renderer->DrawBuffer(&quad, m_material.Get()));
    matrix4x4f moved = matrix4x4f::Identity;
    moved.SetTranslate(vector3f(20, 20, 0));
    // Transform and material change between queueing and flushing; the draw must use the values it
    // was queued with.
    s_renderer->SetTransform(moved);
    m_material->diffuse = Color4ub(1, 2, 3, 4);
    s_renderer->FlushCommandBuffers();
    // With the new translation the quad would cover 20 to 28 on both axes, so red at 4 and blue at
    // 24 show that the old one was used.
    EXPECT_EQ(ReadPixel(4, 4), RED);
    EXPECT_EQ(ReadPixel(24, 24), BLUE);
}

TEST_F(CommandListGL, DataBlocksSpreadOverBuffersAndAreReused) {
    BeginTargetFrame();
    OGL::CommandList* list = s_renderer->GetCommandList();
    VertexArray quad = Quad(0, 0, 1, 1, Color4ub(255, 0, 0));
    const uint32_t blockSize = OGL::DrawDataSize(static_cast<OGL::Material*>(m_material.Get())->GetShader());
    // The division rounds down to the number of whole blocks that fit in one buffer, and one draw
    // more needs a second buffer. With 1000 bytes and blocks of 300, for example, 3 fit and 4
    // draws are made.
    const uint32_t draws = OGL::CommandList::DATA_BUFFER_SIZE / blockSize + 1;
    for (uint32_t i = 0; i < draws; i++)
        ASSERT_TRUE(s_renderer->DrawBuffer(&quad, m_material.Get()));
    ASSERT_GE(list->GetNumDataBuffers(), 2u);
    s_renderer->FlushCommandBuffers();
    // The flush has consumed the blocks, so each buffer the list holds starts again from zero.
    for (size_t i = 0; i < list->GetNumDataBuffers(); i++)
        EXPECT_EQ(list->GetDataBufferUsed(i), 0u);
}

TEST_F(CommandListGL, DynamicBuffersGrowFromTheirMinimumSize) {
    VertexArray empty(POSITION | DIFFUSE);
    // Drawing no vertices returns false. Both such calls come before the counter is read, so they
    // cannot blur the count of created buffers.
    EXPECT_FALSE(s_renderer->DrawBuffer(&empty, m_material.Get()));
    EXPECT_FALSE(s_renderer->DrawBufferDynamic(nullptr, 0, nullptr, 0, 0, m_material.Get()));
    const int32_t created = s_renderer->GetStats().GetStatCount(Stats::STAT_DYNAMIC_DRAW_BUFFER_CREATED);
    // 16-byte vertices: 1 MiB / 16 = 65536 vertices at least.
    VertexArray big(POSITION | DIFFUSE);
    // 70000 vertices are 1120000 bytes, more than the minimum of 1048576, so a buffer of the
    // minimum size could not hold them.
    for (int i = 0; i < 70000; i++)
        big.Add(vector3f(0, 0, 0), Color4ub(0, 0, 0));
    ASSERT_TRUE(s_renderer->DrawBuffer(&big, m_material.Get()));
    EXPECT_EQ(s_renderer->GetStats().GetStatCount(Stats::STAT_DYNAMIC_DRAW_BUFFER_CREATED), created + 1);
    // Drops the queued draw, which TearDown's flush would otherwise run.
    s_renderer->GetCommandList()->Reset();
}

TEST_F(CommandListGL, ProjectionsMapNearToOneAndFarToZero) {
    s_renderer->SetPerspectiveProjection(90.0f, 1.0f, 1.0f, 100.0f);
    // The matrix is indexed by column, so p[10] and p[14] produce clip z from eye z and 1. The
    // divisor is clip w, the distance in front of the eye.
    const matrix4x4f p = s_renderer->GetProjection();
    // Eye depth -1: (p10 * -1 + p14) / 1 = (-1/99 + 100/99) = 1; -100: (-100/99 + 100/99) / 100 = 0.
    EXPECT_NEAR((p[10] * -1.0f + p[14]) / 1.0f, 1.0f, 1e-6f);
    EXPECT_NEAR((p[10] * -100.0f + p[14]) / 100.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(p[5], 1.0f, 1e-6f); // 1 / tan(45 degrees)
    // Here w stays 1 and nothing is divided. With the range 1 to 11, o[10] is 0.1 and o[14] is
    // 1.1, so -1 gives 1 and -11 gives 0.
    s_renderer->SetOrthographicProjection(0, 32, 0, 32, 1, 11);
    const matrix4x4f o = s_renderer->GetProjection();
    EXPECT_NEAR(o[10] * -1.0f + o[14], 1.0f, 1e-6f);  // eye depth -zmin
    EXPECT_NEAR(o[10] * -11.0f + o[14], 0.0f, 1e-6f); // eye depth -zmax
}

// Drawables built on the same renderer.

TEST_F(CommandListGL, SphereLevelsAreClampedAndCountTheirVertices) {
    struct Case {
        int subdivisions;
        uint32_t vertices; // 12 + 20 * (4^s - 1)
        uint32_t indices;  // 60 * 4^s
    };
    // Levels below 0 count as 0, and 99 ends at level 8: 12 + 20 * 65535 = 1310712. Each split
    // face adds three vertices of its own, 12 + 60 = 72 at level 1, where shared edge midpoints
    // would give 42.
    const Case cases[] = {{-3, 12, 60}, {0, 12, 60}, {1, 72, 240}, {3, 1272, 3840}, {99, 1310712, 3932160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subdivisions);
        Drawables::Sphere3D sphere(s_renderer, c.subdivisions, -2.0f, POSITION | NORMAL);
        EXPECT_EQ(sphere.GetMesh()->GetVertexBuffer()->GetSize(), c.vertices);
        EXPECT_EQ(sphere.GetMesh()->GetIndexBuffer()->GetIndexCount(), c.indices);
    }
    Drawables::Sphere3D level0(s_renderer, 0, 1.0f, POSITION);
    // The indices are read back as 32-bit values, the width that the vertex count of the highest
    // level needs.
    auto* indices = static_cast<OGL::IndexBuffer*>(level0.GetMesh()->GetIndexBuffer());
    // Face (0, 4, 1) is written first, third, second.
    EXPECT_EQ(ReadBuffer<uint32_t>(GL_ELEMENT_ARRAY_BUFFER, indices->GetBuffer(), 3),
              (std::vector<uint32_t>{0, 1, 4}));
}

TEST_F(CommandListGL, DiskRimRunsFromTheTopClockwise) {
    Drawables::Disk disk(s_renderer, 4, 2.0f);
    auto* buffer = static_cast<OGL::VertexBuffer*>(disk.GetMesh()->GetVertexBuffer());
    // The centre, four rim corners, and the first corner once more to close the rim.
    ASSERT_EQ(buffer->GetSize(), 6u);
    // Stride 20: position then uv0. Rim at angles 2pi, 3pi/2, pi, pi/2, 0: (0,2), (-2,0), (0,-2), (2,0),
    // (0,2).
    const std::vector<float> v = ReadBuffer<float>(GL_ARRAY_BUFFER, buffer->GetBuffer(), 30);
    const float expected[6][2] = {{0, 0}, {0, 2}, {-2, 0}, {0, -2}, {2, 0}, {0, 2}};
    for (int i = 0; i < 6; i++) {
        // Five floats a vertex, so x and y of vertex i are at i * 5 and i * 5 + 1.
        EXPECT_NEAR(v[i * 5], expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(v[i * 5 + 1], expected[i][1], 1e-5f) << i;
    }
    EXPECT_NEAR(v[3], 0.5f, 1e-6f); // centre uv
    // Zero edges are raised to three, the fewest that enclose an area: 1 + 3 + 1 = 5 vertices.
    Drawables::Disk degenerate(s_renderer, 0, 1.0f);
    EXPECT_EQ(degenerate.GetMesh()->GetVertexBuffer()->GetSize(), 5u);
}

TEST_F(CommandListGL, BoxEdgesAndCameraFacingQuads) {
    VertexArray va(POSITION | DIFFUSE);
    Aabb box;
    box.Update(vector3d(-1, -2, -3));
    box.Update(vector3d(1, 2, 3));
    matrix4x4f shift = matrix4x4f::Identity;
    shift.SetTranslate(vector3f(10, 0, 0));
    Drawables::AddAabbLines(va, shift, box, Color4ub(1, 2, 3));
    ASSERT_EQ(va.GetNumVerts(), 28u);
    // The transform is applied to the stored positions: the corner at x = -1 lands at 9, the one
    // at x = 1 at 11.
    EXPECT_EQ(va.position[0], vector3f(9, -2, -3));
    EXPECT_EQ(va.position[1], vector3f(11, -2, -3));
    EXPECT_EQ(va.position[27], vector3f(9, 2, 3));

    Drawables::Points points(false);
    const float position[3] = {5, 5, 5};
    const Color4ub color(9, 9, 9);
    // Size 2 reaches 1 to each side of the point, so the quad spans 4 to 6 in x and y. With the
    // identity matrix it faces along z and stays at z = 5.
    points.SetData(1, position, &color, matrix4x4f::Identity, 2.0f);
    const vector3f expected[6] = {{4, 6, 5}, {4, 4, 5}, {6, 6, 5}, {6, 6, 5}, {4, 4, 5}, {6, 4, 5}};
    ASSERT_EQ(points.GetVertices().GetNumVerts(), 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(points.GetVertices().position[i], expected[i]) << i;
}

TEST_F(CommandListGL, LinesAreDrawnWhereTheyLie) {
    // The primitive type belongs to the render state a material is created with, so the fixture's
    // material cannot serve for lines.
    RenderStateDesc lineState;
    lineState.primitiveType = PRIMITIVE_LINES;
    lineState.cullMode = CULL_NONE;
    RefCountedPtr<Material> material(s_renderer->CreateMaterial(
        "vtxColor", MaterialDescriptor(), lineState, VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE)));
    Drawables::Lines lines;
    // Empties the list first, so that the check after the draw can only be about the draw.
    s_renderer->FlushCommandBuffers();
    lines.Draw(s_renderer, material.Get());
    EXPECT_TRUE(s_renderer->GetCommandList()->IsEmpty()) << "empty lines queue nothing";

    BeginTargetFrame();
    // 16.5 is the centre of pixel row 16, which keeps the line clear of the border between two
    // rows.
    const vector3f ends[2] = {vector3f(0, 16.5f, 0), vector3f(32, 16.5f, 0)};
    lines.SetData(2, ends, Color4ub(255, 0, 0));
    lines.Draw(s_renderer, material.Get());
    s_renderer->FlushCommandBuffers();
    EXPECT_EQ(ReadPixel(10, 16), RED);
    EXPECT_EQ(ReadPixel(10, 20), BLUE);
}

TEST_F(CommandListGL, MultisampledTargetsResolveIntoPlainOnes) {
    RenderTargetDesc desc;
    desc.width = 32;
    desc.height = 32;
    desc.colorFormat = TEXTURE_RGBA_8888;
    desc.depthFormat = 1;
    desc.numSamples = 4;
    // This target is local and is gone before TearDown runs, so the test has to release it from
    // the renderer itself.
    std::unique_ptr<RenderTarget> multisampled(s_renderer->CreateRenderTarget(desc));
    ASSERT_NE(multisampled, nullptr);
    s_renderer->SetRenderTarget(multisampled.get());
    s_renderer->SetViewport({0, 0, 32, 32});
    s_renderer->ClearScreen(Color4ub(255, 0, 0, 255), true);
    s_renderer->ResolveRenderTarget(multisampled.get(), m_target.get(), {0, 0, 32, 32});
    const auto& commands = s_renderer->GetCommandList()->GetCommands();
    // Through the window's framebuffer: two blits, then drawing goes on in the current target.
    ASSERT_EQ(commands.size(), 4u);
    // Command 0 is the pass that clears the multisampled target. A null destination stands for the
    // window's framebuffer, from which the second blit goes on to the plain target.
    EXPECT_EQ(std::get<OGL::CommandList::BlitRenderTargetCmd>(commands[1]).destination, nullptr);
    EXPECT_EQ(std::get<OGL::CommandList::RenderPassCmd>(commands[3]).target, multisampled.get());
    s_renderer->FlushCommandBuffers();
    // Nothing was drawn or cleared in m_target directly, so the red can only have come through the
    // resolve.
    EXPECT_EQ(ReadPixel(16, 16), RED);
    // The state cache must let go of the target before it is deleted.
    s_renderer->SetRenderTarget(nullptr);
    s_renderer->FlushCommandBuffers();
}

TEST_F(CommandListGL, WireFrameModeFlushesAndSwitchesThePolygonMode) {
    BeginTargetFrame();
    // The polygon mode applies to whatever runs next, so the pass queued by BeginTargetFrame has
    // to be flushed before the switch.
    s_renderer->SetWireFrameMode(true);
    EXPECT_TRUE(s_renderer->GetCommandList()->IsEmpty());
    // GL can answer this query with two values, front and back, so there must be room for both.
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    // The mode is lasting GL state, and left on it would turn the quads of later tests into
    // outlines.
    s_renderer->SetWireFrameMode(false);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
}
