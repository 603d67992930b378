#include "UiTestRenderer.h"

#include "ui/ImGuiCompat.h"
#include "ui/ImGuiRenderer.h"
#include "ui/Instance.h"

#include "core/Log.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class InstanceTest : public UiGLTest {
protected:
    static void SetUpTestSuite() {
        UiGLTest::SetUpTestSuite();
        static FileSystem::FileSourceFS fixtures(std::string(CORVANE_TEST_DIR) + "/ui/data", true);
        static const bool once = (FileSystem::gameDataFiles.PrependSource(&fixtures), true);
        (void)once;
    }

    void SetUp() override {
        gui = std::make_unique<CvGui::Instance>(nullptr);
        gui->Init(s_renderer, {}); // tests leave the user folder alone
        s_renderer->Clear();
    }
    void TearDown() override {
        gui->Uninit();
        gui.reset();
    }

    void DrawFrame(const char* text) {
        gui->NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("window");
        CvGui::Compat::NoteMissingGlyphs(ImGui::GetFont(), text);
        ImGui::TextUnformatted(text);
        ImGui::End();
        gui->Render();
    }

    std::unique_ptr<CvGui::Instance> gui;
};

TEST_F(InstanceTest, FirstFrameBakesTheDefaultFontAndDrawsThroughTheBridge) {
    EXPECT_TRUE(gui->AreFontsDirty());
    DrawFrame("Hello");
    EXPECT_FALSE(gui->AreFontsDirty());
    ImFont* font = gui->GetFont("corvillium", 14);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], font);
    EXPECT_FLOAT_EQ(font->FontSize, 14.0f);
    s_renderer->Clear();
    DrawFrame("Hello"); // a new window is shown from its second frame
    EXPECT_FALSE(s_renderer->draws.empty());
    // One flush for the 3-D scene before the UI, one for the UI itself.
    EXPECT_EQ(s_renderer->flushes, 2);
    for (const auto& draw : s_renderer->draws)
        EXPECT_EQ(draw.material, gui->GetBridge()->GetMaterial());
}

TEST_F(InstanceTest, NewSizeIsNullUntilTheNextFrameBakesIt) {
    DrawFrame("a");
    EXPECT_EQ(gui->GetFont("mono", 20), nullptr);
    EXPECT_EQ(gui->GetFont("mono", 20), nullptr); // no second AddFont
    DrawFrame("a");
    ImFont* mono = gui->GetFont("mono", 20);
    ASSERT_NE(mono, nullptr);
    EXPECT_FLOAT_EQ(mono->FontSize, 20.0f);
}

TEST_F(InstanceTest, MissingCharacterIsAddedAtTheNextFrame) {
    const char* omega = "\xce\xa9"; // U+03A9, outside the default ranges
    DrawFrame(omega);
    ImFont* font = gui->GetFont("corvillium", 14);
    EXPECT_EQ(font->FindGlyphNoFallback(0x3A9), nullptr);
    DrawFrame(omega);
    font = gui->GetFont("corvillium", 14);
    EXPECT_NE(font->FindGlyphNoFallback(0x3A9), nullptr);
    EXPECT_FALSE(gui->AreFontsDirty());
}

// Counts the warnings that an icon sheet has no pixels.
struct NoSheetWarnings {
    int count = 0;
    ScopedConnection listener{Log::GetLog().listeners.connect([this](Time::DateTime, Log::Severity level,
                                                                     std::string_view text) {
        if (level == Log::Severity::Warning && text.find("No SVG data available") != std::string_view::npos)
            count++;
    })};
};

TEST_F(InstanceTest, IconGlyphComesFromTheRasterisedSheet) {
    // A sheet on its way is not missing: no warning while it is rasterised.
    NoSheetWarnings noSheet;
    const char* icon = "\xef\x80\x81"; // U+F001, the sheet's filled square
    DrawFrame(icon);
    DrawFrame(icon); // bakes with the glyph range, starts the rasterisation
    DrawFrame(icon); // takes the sheet image and bakes the icon
    ImFont* font = gui->GetFont("corvillium", 14);
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(0xF001);
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->X1, 14.0f);
    EXPECT_FLOAT_EQ(glyph->Y1, 14.0f);
    // The square covers the middle of its cell: the atlas is opaque there.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const int x = int(glyph->U0 * width + 0.5f) + 7;
    const int y = int(glyph->V0 * height + 0.5f) + 7;
    EXPECT_EQ(pixels[(size_t(y) * width + x) * 4 + 3], 255);
    EXPECT_EQ(noSheet.count, 0);
}

TEST_F(InstanceTest, MissingIconSheetIsReportedOnceAndTheFontStillBakes) {
    NoSheetWarnings noSheet;
    int sheetErrors = 0;
    ScopedConnection listener(
        Log::GetLog().listeners.connect([&](Time::DateTime, Log::Severity level, std::string_view text) {
            if (level == Log::Severity::Error && text.find("no-such-sheet.svg") != std::string_view::npos)
                sheetErrors++;
        }));
    const char* icon = "\xef\x80\x80";                   // U+F000, the sheet's first cell
    EXPECT_EQ(gui->GetFont("brokenicons", 14), nullptr); // baked by the next frame
    DrawFrame("a");
    for (int frame = 0; frame < 4; frame++) {
        gui->NewFrame();
        ImFont* font = gui->GetFont("brokenicons", 14);
        ASSERT_NE(font, nullptr);
        CvGui::Compat::NoteMissingGlyphs(font, icon);
        gui->Render();
    }
    EXPECT_EQ(sheetErrors, 1);
    EXPECT_GE(noSheet.count, 1);
    EXPECT_EQ(gui->PendingRasterisations(), 0u);
    EXPECT_FALSE(gui->AreFontsDirty());
    EXPECT_NE(gui->GetFont("brokenicons", 14), nullptr);
}

TEST_F(InstanceTest, MissingFontFileLeavesTheFontNull) {
    bool warned = false;
    ScopedConnection listener(Log::GetLog().listeners.connect([&](Time::DateTime, Log::Severity level,
                                                                  std::string_view text) {
        warned |= level == Log::Severity::Warning && text.find("no-such-font.ttf") != std::string_view::npos;
    }));
    EXPECT_EQ(gui->GetFont("nofile", 16), nullptr);
    DrawFrame("a");
    DrawFrame("b");
    EXPECT_EQ(gui->GetFont("nofile", 16), nullptr);
    EXPECT_TRUE(warned);
    EXPECT_NE(gui->GetFont("corvillium", 14), nullptr);
}

// A mod asks for every size from 128 to 512 in one frame: the sizes that
// keep the atlas within its budget are built, and the largest of them serves
// the rest. The game's own sizes and characters are built whatever the mods
// took; a mod's characters only while the atlas is within the budget.
TEST_F(InstanceTest, AModsFontsStayWithinTheAtlasBudgetAndTheGamesFontsDoNotSuffer) {
    const double budget = CvGui::Instance::kAtlasBudgetPixels;
    DrawFrame("a");
    for (int size = 128; size <= 512; ++size)
        gui->GetScriptFont("corvillium", size, false);
    EXPECT_LE(gui->AtlasPixels(), budget);
    DrawFrame("a");
    // The estimate bounds the atlas ImGui built.
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_LE(double(atlas.TexWidth) * atlas.TexHeight, budget);
    ImFont* largest = nullptr;
    for (int size = 128; size <= 512; ++size) {
        ImFont* font = gui->GetScriptFont("corvillium", size, false);
        ASSERT_NE(font, nullptr) << size;
        if (font->FontSize == float(size))
            largest = font;
        else
            EXPECT_EQ(font, largest) << size;
    }
    ASSERT_NE(largest, nullptr);
    EXPECT_LT(largest->FontSize, 200.0f);

    // The game's own size is built past the budget.
    EXPECT_EQ(gui->GetScriptFont("corvillium", 200, true), nullptr);
    DrawFrame("a");
    ImFont* game = gui->GetScriptFont("corvillium", 200, false);
    ASSERT_NE(game, nullptr);
    EXPECT_FLOAT_EQ(game->FontSize, 200.0f);
    EXPECT_GT(gui->AtlasPixels(), budget);

    // A character a mod's text asks for now waits in vain; the game's comes.
    const char* omega = "\xce\xa9"; // U+03A9, outside the default ranges
    for (CvGui::Compat::GlyphAsker asker :
         {CvGui::Compat::GlyphAsker::Mod, CvGui::Compat::GlyphAsker::Game}) {
        CvGui::Compat::NoteMissingGlyphs(gui->GetFont("corvillium", 14), omega, nullptr, asker);
        DrawFrame("a");
        EXPECT_EQ(gui->GetFont("corvillium", 14)->FindGlyphNoFallback(0x3A9) != nullptr,
                  asker == CvGui::Compat::GlyphAsker::Game);
    }
}

// A face whose scale would multiply the atlas its sizes take is refused
// with its definition.
TEST_F(InstanceTest, AFaceScaleOutsideAQuarterToFourRefusesTheDefinition) {
    EXPECT_EQ(gui->GetFontDefinitions().count("hugescale"), 0u);
    EXPECT_EQ(gui->GetFontDefinitions().count("brokenicons"), 1u);
}

TEST_F(InstanceTest, DebugStyleSwapsOnceAndRestores) {
    const float themed = ImGui::GetStyle().WindowRounding;
    gui->RestoreStyle(); // nothing to restore
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, themed);
    gui->UseDefaultStyle();
    gui->UseDefaultStyle();
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 5.0f);
    EXPECT_EQ(ImGui::GetStyle().FramePadding.x, 6.0f);
    gui->RestoreStyle();
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, themed);
}

SDL_Event KeyEvent(SDL_Scancode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    return e;
}

// Keys reach ImGui as a state it reads once a frame: a key pressed and let
// go between two frames, at a few frames a second, still shows pressed in
// one frame and released in the next; every change of a key comes, one a
// frame, in order, without holding up other keys.
TEST_F(InstanceTest, KeyChangesBetweenTwoFramesReachThemOneAFrame) {
    struct Frame {
        std::vector<SDL_Event> events; // sent before the frame
        // What the frame sees of Escape and of A: 'p' pressed, 'r' released,
        // 'd' held down, '-' up.
        const char* seen;
    };
    const SDL_Scancode esc = SDL_SCANCODE_ESCAPE, a = SDL_SCANCODE_A;
    const Frame frames[] = {
        {{KeyEvent(esc, true), KeyEvent(esc, false)}, "p-"},
        {{}, "r-"},
        {{}, "--"},
        // Two taps of Escape and a tap of A, with A's repeat: A is not held
        // up behind Escape, and its repeat changes nothing.
        {{KeyEvent(esc, true), KeyEvent(esc, false), KeyEvent(a, true), KeyEvent(esc, true),
          KeyEvent(a, true, true), KeyEvent(esc, false), KeyEvent(a, false)},
         "pp"},
        {{}, "rr"},
        {{}, "p-"},
        {{}, "r-"},
        // A held key's repeats in the frame it is let go wait for nothing.
        {{KeyEvent(a, true)}, "-p"},
        {{KeyEvent(a, true, true), KeyEvent(a, true, true), KeyEvent(a, false)}, "-r"},
        {{}, "--"},
    };
    auto state = [](SDL_Scancode key) {
        return ImGui::IsKeyPressed(key, false) ? 'p'
               : ImGui::IsKeyReleased(key)     ? 'r'
               : ImGui::IsKeyDown(key)         ? 'd'
                                               : '-';
    };
    int index = 0;
    for (const Frame& frame : frames) {
        for (const SDL_Event& event : frame.events)
            gui->ProcessEvent(event);
        gui->NewFrame();
        const std::string seen = {state(esc), state(a)};
        gui->Render();
        EXPECT_EQ(seen, frame.seen) << "frame " << index;
        ++index;
    }
}

TEST_F(InstanceTest, UnbalancedFrameIsClosedInsteadOfAborting) {
    gui->NewFrame();
    ImGui::Begin("left open");
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0, 0, 1));
    ImGui::BeginGroup();
    gui->Render();
    EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, 0);
    DrawFrame("next");
}

} // namespace
