/*
 * Feeds hand-built ImGui draw data through CvGui::ImGuiRenderer into a recording renderer, then
 * checks the draws, scissors, projections and flushes recorded there. MakeList builds lists that
 * the fixture owns, and Render submits all of them in the order they were made. Because lists and
 * records pile up, a test that renders repeatedly has to clear both between passes.
 */
#include "UiTestRenderer.h"

#include "graphics/Texture.h"
#include "ui/ImGuiRenderer.h"

#include <imgui.h>

#include <cstring>
#include <memory>

namespace {

// An ImGui context with a bridge, fed with draw data made by hand.
class ImGuiRendererTest : public UiGLTest {
protected:
    void SetUp() override {
        // The context comes first, since GetIO and the bridge work on the current one. A null
        // IniFilename keeps ImGui from reading or writing a settings file.
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        bridge = std::make_unique<CvGui::ImGuiRenderer>(s_renderer);
        bridge->Init();
        s_renderer->Clear();
    }
    // Undoes SetUp in reverse, so that the bridge still has a context while it shuts down.
    void TearDown() override {
        bridge->Shutdown();
        bridge.reset();
        ImGui::DestroyContext();
    }

    // One list of `vertices` vertices whose commands clip to the given rectangles.
    ImDrawList* MakeList(const std::vector<ImVec4>& clips, int vertices = 3) {
        // Held by unique_ptr so that the returned pointer stays valid when `lists` grows and moves
        // its elements.
        lists.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
        ImDrawList* list = lists.back().get();
        // ImVector's resize leaves new elements unset; the tests look at offsets and counts, not
        // at vertex contents.
        list->VtxBuffer.resize(vertices);
        list->IdxBuffer.resize(int(clips.size()) * 3);
        for (size_t i = 0; i < clips.size(); i++) {
            ImDrawCmd command;
            command.ClipRect = clips[i];
            command.TextureId = bridge->GetFontTexture();
            // Each command owns three indices of its list: with two clips the list holds six, and
            // the commands start at 0 and 3.
            command.IdxOffset = unsigned(i) * 3;
            command.ElemCount = 3;
            list->CmdBuffer.push_back(command);
        }
        return list;
    }

    // ImDrawData only borrows the array of list pointers, so `pointers` is a member and is rebuilt
    // on each call. With a FramebufferScale of 1, display units equal pixels and the expected
    // scissors need no scaling.
    void Render(ImVec2 pos, ImVec2 size) {
        pointers.clear();
        for (auto& list : lists)
            pointers.push_back(list.get());
        data.Valid = true;
        data.CmdLists = pointers.data();
        data.CmdListsCount = int(pointers.size());
        data.DisplayPos = pos;
        data.DisplaySize = size;
        data.FramebufferScale = ImVec2(1, 1);
        bridge->RenderDrawData(&data);
    }

    std::unique_ptr<CvGui::ImGuiRenderer> bridge;
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
    ImDrawData data;
};

TEST_F(ImGuiRendererTest, ScissorsFollowClipRectanglesWithBottomLeftOrigin) {
    struct Case {
        const char* what;
        ImVec4 clip;
        bool drawn;
        // Compared only when `drawn` is set. ClipRect holds two corners, the scissor an origin and
        // a size: {10, 20, 110, 70} gives x 10, y 200 - 70 = 130, width 100 and height 50. A
        // partly visible rectangle is handed on unclamped, hence the negative origin of {-10, -30,
        // 60, 40}.
        Graphics::ViewportExtents scissor;
    };
    // Display 320 x 200 at the origin: scissor y = 200 - bottom edge.
    const Case cases[] = {
        {"inside", {10, 20, 110, 70}, true, {10, 130, 100, 50}},
        {"left of the framebuffer", {-50, 0, -1, 10}, false, {}},
        {"above", {0, -30, 10, -1}, false, {}},
        {"right", {320, 0, 330, 10}, false, {}},
        {"below", {0, 200, 10, 210}, false, {}},
        {"straddles the bottom-left corner", {-10, 190, 50, 230}, true, {-10, -30, 60, 40}},
        {"empty", {50, 50, 50, 80}, false, {}},
        {"inverted", {60, 50, 40, 80}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, Render would submit the lists of the earlier cases again.
        lists.clear();
        s_renderer->Clear();
        MakeList({c.clip});
        Render(ImVec2(0, 0), ImVec2(320, 200));
        ASSERT_EQ(s_renderer->draws.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(s_renderer->draws[0].scissor, c.scissor);
        }
        // The flush is expected even when every command was clipped away.
        EXPECT_EQ(s_renderer->flushes, 1);
    }
}

// Each command's depth comes from the table beside its list; commands without
// an entry, and lists without a table, are drawn at 0.
TEST_F(ImGuiRendererTest, CommandsCarryTheDepthsOfTheirTable) {
    ImDrawList* list = MakeList({{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}});
    ImDrawList* other = MakeList({{0, 0, 10, 10}});
    // Two depths for three commands, and no entry for `other`: the third and fourth draws must
    // fall back to 0.
    const CvGui::ImGuiRenderer::CommandDepths depths{{list, {0.5f, 0.25f}}};
    // The draw data is filled in by hand because Render passes no depth table.
    pointers = {list, other};
    data.Valid = true;
    data.CmdLists = pointers.data();
    data.CmdListsCount = 2;
    data.DisplaySize = ImVec2(320, 200);
    data.FramebufferScale = ImVec2(1, 1);
    bridge->RenderDrawData(&data, bridge->GetMaterial(), &depths);
    ASSERT_EQ(s_renderer->draws.size(), 4u);
    const float expected[] = {0.5f, 0.25f, 0.0f, 0.0f};
    for (size_t i = 0; i < 4; i++) {
        ASSERT_GE(s_renderer->draws[i].pushConstants.size(), sizeof(float)) << i;
        // Starts at a value that is not among the expected depths.
        float depth = -1.0f;
        std::memcpy(&depth, s_renderer->draws[i].pushConstants.data(), sizeof(float));
        EXPECT_EQ(depth, expected[i]) << i;
    }
    // Ties the parameter's name to its hash at compile time, so changing either alone breaks the
    // build.
    static_assert(CvGui::ImGuiRenderer::COMMAND_PARAMETER_NAME == Graphics::NameHash("commandDepth"));
}

TEST_F(ImGuiRendererTest, OffsetDisplayMovesScissorAndProjection) {
    MakeList({{110, 60, 210, 150}});
    Render(ImVec2(100, 50), ImVec2(320, 200));
    ASSERT_EQ(s_renderer->draws.size(), 1u);
    // The display position is subtracted first: x is 110 - 100 = 10, the bottom edge 150 - 50 =
    // 100, and so y is 200 - 100 = 100.
    EXPECT_EQ(s_renderer->draws[0].scissor, (Graphics::ViewportExtents{10, 100, 100, 90}));
    // L=100, T=50, R=420, B=250, worked by hand.
    const float expected[16] = {0.00625f, 0, 0, 0, 0, -0.01f, 0, 0, 0, 0, 1, 0, -1.625f, 1.5f, 0, 1};
    // The scales are 2 / (R - L) = 2 / 320 and 2 / (T - B) = 2 / -200, which flips y. The offsets,
    // in elements 12 and 13, are (R + L) / (L - R) = 520 / -320 = -1.625 and (T + B) / (B - T) =
    // 300 / 200 = 1.5.
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(s_renderer->projections[0][i], expected[i]) << i;
}

TEST_F(ImGuiRendererTest, ListsShareOneBufferThroughVertexAndIndexBases) {
    MakeList({{0, 0, 10, 10}, {0, 0, 20, 20}}, 70000); // more vertices than 16-bit indices reach
    ImDrawList* second = MakeList({{0, 0, 30, 30}}, 5);
    second->CmdBuffer[0].VtxOffset = 2;
    Render(ImVec2(0, 0), ImVec2(320, 200));
    ASSERT_EQ(s_renderer->draws.size(), 3u);
    EXPECT_EQ(s_renderer->draws[0].firstVertex, 0u);
    EXPECT_EQ(s_renderer->draws[1].firstIndex, 3u);
    // The second list's vertices follow the 70000 of the first, and its command adds its own
    // VtxOffset of 2. Its indices begin after the first list's two commands of three, at 6.
    EXPECT_EQ(s_renderer->draws[2].firstVertex, 70002u);
    EXPECT_EQ(s_renderer->draws[2].firstIndex, 6u);
    EXPECT_EQ(s_renderer->draws[2].count, 3u);
}

TEST_F(ImGuiRendererTest, ZeroSizedDisplayDrawsNothingAndKeepsState) {
    MakeList({{0, 0, 10, 10}});
    const Graphics::ViewportExtents viewport{1, 2, 3, 4};
    s_renderer->SetViewport(viewport);
    Render(ImVec2(0, 0), ImVec2(320, 0));
    EXPECT_TRUE(s_renderer->draws.empty());
    // Unlike a frame whose commands are all clipped, a display without height does not even flush.
    EXPECT_EQ(s_renderer->flushes, 0);
    EXPECT_EQ(s_renderer->GetViewport(), viewport);
    EXPECT_EQ(s_renderer->GetTransform(), matrix4x4f::Identity);
}

// Priming draws the bridge's own material with the texture, as the UI will,
// on a triangle of no area, and flushes: the driver builds its code then.
TEST_F(ImGuiRendererTest, PrimingDrawsTheUiMaterialWithTheTextureOnNoArea) {
    std::unique_ptr<Graphics::Texture> texture(
        s_renderer->CreateTexture(Graphics::UncompressedRgbaDescriptor(4, 4, Graphics::LINEAR_CLAMP)));
    bridge->PrimeTexture(texture.get());
    ASSERT_EQ(s_renderer->arrayDraws.size(), 1u);
    const RecordingRenderer::ArrayDraw& draw = s_renderer->arrayDraws[0];
    EXPECT_EQ(draw.material, bridge->GetMaterial());
    EXPECT_EQ(draw.textures, std::vector<Graphics::Texture*>{texture.get()});
    ASSERT_EQ(draw.positions.size(), 3u);
    // The cross product of two edges is zero exactly when the three corners lie on one line or
    // coincide.
    const vector3f area =
        (draw.positions[1] - draw.positions[0]).Cross(draw.positions[2] - draw.positions[0]);
    EXPECT_EQ(area, vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(s_renderer->flushes, 1);
}

// ImGui takes a plain function pointer, which cannot capture, so the count lives outside the test
// and is reset before rendering.
int callbackCalls = 0;
void CountingCallback(const ImDrawList*, const ImDrawCmd*) {
    callbackCalls++;
}

TEST_F(ImGuiRendererTest, UserCallbacksRunAndTheResetMarkerIsNotCalled) {
    ImDrawList* list = MakeList({{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}});
    // This marker is a special value and not the address of a function, so the bridge has to
    // recognise it before calling anything. Of the three commands, one is the marker, one calls
    // back and only the last draws.
    list->CmdBuffer[0].UserCallback = ImDrawCallback_ResetRenderState;
    list->CmdBuffer[1].UserCallback = CountingCallback;
    callbackCalls = 0;
    Render(ImVec2(0, 0), ImVec2(320, 200));
    EXPECT_EQ(callbackCalls, 1);
    EXPECT_EQ(s_renderer->draws.size(), 1u);
}

TEST_F(ImGuiRendererTest, FontTextureIsRecreatedOnlyWhenTheAtlasSizeChanges) {
    Graphics::Texture* first = bridge->GetFontTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ImGui::GetIO().Fonts->TexID, static_cast<ImTextureID>(first));
    bridge->UpdateFontTexture();
    EXPECT_EQ(bridge->GetFontTexture(), first);

    ImFontConfig config;
    config.SizePixels = 40.0f;
    // A second, larger font makes the atlas grow, so the next update has to replace the texture.
    ImGui::GetIO().Fonts->AddFontDefault(&config);
    ImGui::GetIO().Fonts->Build();
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    bridge->UpdateFontTexture();
    const vector3f size = bridge->GetFontTexture()->GetDescriptor().dataSize;
    EXPECT_EQ(size, vector3f(float(width), float(height), 0.0f));
    // ImGui's own texture id must follow the replacement, or new draw commands would still name
    // the old texture.
    EXPECT_EQ(ImGui::GetIO().Fonts->TexID, static_cast<ImTextureID>(bridge->GetFontTexture()));
}

} // namespace
