#include "UiPixelsTest.h"

#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "core/JobSet.h"
#include "core/TaskGraph.h"
#include "lua/LuaObject.h"
#include "ui/LuaConsole.h"
#include "ui/face/FaceParts.h"

#include "../support/WaitableJobQueue.h"
#include <cstring>

namespace {

TEST_F(UiPixelsTest, TextFromAScriptHandlerIsDrawnWhereItsWindowPutsIt) {
    ASSERT_EQ(
        Run("handlers.game = function() "
            "ui.SetNextWindowPos(Vector2(0, 0), 'Always') ui.SetNextWindowSize(Vector2(320, 200), 'Always') "
            "ui.Begin('text', {'NoTitleBar'}) ui.Text(shown) ui.End() end"),
        "");
    const struct {
        const char* text;
        bool drawn;
    } cases[] = {{"", false}, {"HELLO WORLD", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Run(std::string("shown = '") + c.text + "'"), "");
        Image image;
        for (int frame = 0; frame < 2; frame++) // a new window shows from its second frame
            image = Frame([] { CvGui::RunHandler(0.1, "game"); });
        // The text line starts at the window padding, top left.
        const int inLine = image.CountBright(0, 0, 160, 30);
        EXPECT_EQ(inLine > 20, c.drawn) << inLine;
        EXPECT_EQ(image.CountBright(0, 30, WIDTH, HEIGHT), 0);
        EXPECT_EQ(image.CountBright(160, 0, WIDTH, 30), 0);
        // The window background is drawn over the black clear colour.
        EXPECT_GT(image.At(200, 150)[0], 0);
    }
    EXPECT_TRUE(FatalMessages().empty());
}

// A window begun after another is drawn over it (it comes to the front as
// it appears), unless it sends itself under every other window.
TEST_F(UiPixelsTest, AWindowSentBackIsDrawnUnderTheOthers) {
    ASSERT_EQ(Run("function square(name, colour, back) "
                  "  ui.SetNextWindowPos(Vector2(0, 0), 'Always') ui.SetNextWindowSize(Vector2(320, 200), "
                  "'Always') "
                  "  ui.Begin(name, {'NoTitleBar', 'NoBackground'}) "
                  "  if back then ui.BringWindowToDisplayBack() end "
                  "  ui.AddRectFilled(Vector2(100, 50), Vector2(200, 150), colour, 0, 0) "
                  "  ui.End() "
                  "end"),
              "");
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        ASSERT_EQ(Run(std::string("handlers.game = function() square('red', Color(255, 0, 0, 255)) "
                                  "square('white', Color(255, 255, 255, 255), ") +
                      (back ? "true" : "false") + ") end"),
                  "");
        Image image;
        for (int frame = 0; frame < 2; frame++) // a new window shows from its second frame
            image = Frame([] { CvGui::RunHandler(0.1, "game"); });
        EXPECT_EQ(image.Red(150, 100), back);
        EXPECT_EQ(Image::Bright(image.At(150, 100)), !back);
    }
}

TEST_F(UiPixelsTest, ClipRectangleLimitsWhatIsDrawn) {
    // Deliberately not centred vertically: a clip turned upside down shows.
    const auto draw = [] {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        list->PushClipRect(ImVec2(100, 20), ImVec2(200, 80));
        list->AddRectFilled(ImVec2(0, 0), ImVec2(WIDTH, HEIGHT), IM_COL32(255, 0, 0, 255));
        list->PopClipRect();
    };
    Frame(draw);
    const Image image = Frame(draw);
    const struct {
        int x, y;
        bool red;
    } cases[] = {
        {100, 20, true},  {199, 79, true},  {150, 50, true},   {99, 50, false},  {200, 50, false},
        {150, 19, false}, {150, 80, false}, {150, 150, false}, {10, 190, false}, {310, 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image.Red(c.x, c.y), c.red) << c.x << ", " << c.y;
}

TEST_F(UiPixelsTest, OpenConsoleShowsTheResultOfALine) {
    IniConfig settings;
    Input::Manager input(&settings, nullptr);
    LuaConsole::RegisterBinding(&input);
    LuaConsole console(&input, [] { return true; });
    console.SetupBindings();
    console.Toggle();
    ASSERT_TRUE(console.IsActive());
    const auto draw = [&] {
        if (console.IsActive())
            console.Draw();
    };
    Frame(draw);
    const Image before = Frame(draw);
    EXPECT_GT(before.At(WIDTH / 2, HEIGHT / 2)[0], 0) << "the console window covers the screen";
    console.ExecLua("string.rep('#', 30)");
    ASSERT_EQ(console.GetOutput().back(), std::string(30, '#'));
    Frame(draw);
    const Image after = Frame(draw);
    // A line of 30 '#' is a few hundred text pixels more.
    EXPECT_GT(after.CountBright(0, 0, WIDTH, HEIGHT), before.CountBright(0, 0, WIDTH, HEIGHT) + 200);
}

} // namespace

namespace {

// An image module made from a PNG of the game data, shown by a script.
TEST_F(UiPixelsTest, ImageModuleShowsItsPicture) {
    Cv::renderer = s_renderer;
    ASSERT_EQ(
        Run("Image = require 'CvGui.Modules.Image' img = Image.New('images/red.png') "
            "assert(img.size.x == 20 and img.size.y == 10) "
            "assert(Image.New('images/red.png').id == img.id) "
            "handlers.game = function() "
            "ui.SetNextWindowPos(Vector2(0, 0), 'Always') ui.SetNextWindowSize(Vector2(320, 200), 'Always') "
            "ui.Begin('image', {'NoTitleBar'}) "
            "ui.Image(img.id, Vector2(40, 20), Vector2(0, 0), img.uv, Color(255, 255, 255, 255)) "
            "ui.End() end"),
        "");
    Image image;
    for (int frame = 0; frame < 2; frame++)
        image = Frame([] { CvGui::RunHandler(0.1, "game"); });
    // At the window padding, 40 × 20 pixels.
    EXPECT_TRUE(image.Red(10, 10));
    EXPECT_TRUE(image.Red(45, 25));
    EXPECT_FALSE(image.Red(60, 10));
    EXPECT_FALSE(image.Red(10, 40));
    for (const char* name : {"'../images/red.png'", "'/etc/hostname'", "'images/../../x.png'"})
        EXPECT_NE(Run(std::string("Image.New(") + name + ")").find("is not a game data path"),
                  std::string::npos)
            << name;
    EXPECT_TRUE(FatalMessages().empty());
    Cv::renderer = nullptr;
}

} // namespace

namespace {

// The face-part catalogue of the game data, its scan jobs run to the end
// and taken over on this thread as each has run.
void LoadGameFaceParts() {
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    WaitableJobQueue queue(graph.GetJobQueue());
    JobSet jobs(&queue);
    FaceParts::Init(&jobs);
    queue.FinishJobsUntil([&jobs] { return jobs.IsEmpty(); });
}

// Faces from the game data's parts, built twice with the same features and
// seed, and shown side by side.
TEST_F(UiPixelsTest, FacesRepeatTheirPixelsForTheirSeed) {
    Cv::renderer = s_renderer;
    ASSERT_NO_FATAL_FAILURE(LoadGameFaceParts());
    ASSERT_EQ(
        Run("Face = require 'CvGui.Modules.Face' "
            "features = {FEATURE_SPECIES = 0, FEATURE_RACE = 1, FEATURE_ARMOUR = 0} "
            "faces = {Face.New(features, 42), Face.New(features, 42), Face.New({FEATURE_SPECIES = 0, "
            "FEATURE_ARMOUR = 1}, 42)} "
            "handlers.game = function() "
            "ui.SetNextWindowPos(Vector2(0, 0), 'Always') ui.SetNextWindowSize(Vector2(320, 200), 'Always') "
            "ui.Begin('faces', {'NoTitleBar', 'NoScrollbar'}) "
            "for i, f in ipairs(faces) do ui.Image(f.textureId, Vector2(59, 57), Vector2(0, 0), "
            "f.textureSize, Color(255, 255, 255, 255)) ui.SameLine() end "
            "ui.End() end"),
        "");
    Image image;
    for (int frame = 0; frame < 2; frame++)
        image = Frame([] { CvGui::RunHandler(0.1, "game"); });
    // Each image is 59 px wide with the default item spacing of 8 between.
    int same = 0, differentFromArmour = 0;
    for (int y = 8; y < 8 + 57; ++y)
        for (int x = 8; x < 8 + 59; ++x) {
            same += std::memcmp(image.At(x, y), image.At(x + 67, y), 3) == 0;
            differentFromArmour += std::memcmp(image.At(x, y), image.At(x + 134, y), 3) != 0;
        }
    EXPECT_EQ(same, 59 * 57);
    EXPECT_GT(differentFromArmour, 500);
    // The head's skin colour shows in the middle of the face.
    EXPECT_GT(image.At(8 + 29, 8 + 30)[0], 100);
    EXPECT_TRUE(FatalMessages().empty());
    EXPECT_NE(Run("Face.New({FEATURE_HEAD = 'x'})"), "");
    EXPECT_NE(Run("Face.New(5)"), "");
    EXPECT_EQ(Run("Face.New({FEATURE_HEAD = 1e300, FEATURE_EYES = 0/0}, 3)"), "");
    FaceParts::Uninit();
    Cv::renderer = nullptr;
}

} // namespace

namespace {

// Textures are values of a kind of their own: every function that draws one
// refuses any other value (a number, the null light userdata every script
// gets, a vector, the image itself) with an argument error, and a face that
// a handler drew and dropped is drawn whole after a collection (its texture
// value holds it until the frame has been drawn).
TEST_F(UiPixelsTest, TexturesAreValuesOfTheirOwnKind) {
    Cv::renderer = s_renderer;
    ASSERT_NO_FATAL_FAILURE(LoadGameFaceParts());
    ASSERT_EQ(Run(R"(
Image = require 'CvGui.Modules.Image' Face = require 'CvGui.Modules.Face'
img = Image.New('images/red.png')
assert(type(img.id) == 'userdata' and tostring(img.id):match('^texture: '))
assert(Image.New('images/red.png').id == img.id)
white, v = Color(255, 255, 255, 255), Vector2(4, 4)
calls = {
  Image = function(t) ui.Image(t, v, v, v, white) end,
  ImageButton = function(t) ui.ImageButton('b', t, v, v, v, 0, white, white) end,
  ButtonImageSized = function(t) ui.ButtonImageSized(t, v, v, v, v, 1, white, white) end,
  AddImage = function(t) ui.AddImage(t, v, v, v, v, white) end,
  AddImageQuad = function(t) ui.AddImageQuad(t, v, v, v, v, v, v, v, v, white) end,
  RadialMenu = function(t) ui.RadialMenu(v, 'r', 0, {{id = t, uv0 = v, uv1 = v}}, {}, {}, 8, 1) end,
}
errors, refused = {}, 0
handlers.game = function()
  ui.Begin('textures')
  for name, call in pairs(calls) do
    for _, value in ipairs({5, debug.makenull(), v, img, 'texture'}) do
      local ok, e = pcall(call, value)
      refused = refused + (ok and 0 or 1)
      if ok then errors[#errors + 1] = name .. ' took ' .. tostring(value)
      elseif not (e:find('texture expected') or e:find('needs a texture')) then
        errors[#errors + 1] = e end
    end
    call(img.id)
  end
  ui.Image(Face.New(nil, 7).textureId, Vector2(59, 57), Vector2(0, 0), Vector2(1, 1), white)
  collectgarbage() collectgarbage()
  ui.End()
end
)"),
              "");
    for (int frame = 0; frame < 2; frame++)
        Frame([] { CvGui::RunHandler(0.1, "game"); });
    EXPECT_EQ(Eval("table.concat(errors, '; ')"), "");
    EXPECT_EQ(Eval("refused"), "60");
    EXPECT_TRUE(FatalMessages().empty());
    FaceParts::Uninit();
    Cv::renderer = nullptr;
}

// The contacts of two stations, each face drawn from the seed of its name
// with every feature left to the seed, as the station screen does: the two
// faces differ over much of their area, and each shows a face (skin-coloured
// pixels in its middle, not one flat colour).
TEST_F(UiPixelsTest, TwoContactsGetFacesThatDiffer) {
    Cv::renderer = s_renderer;
    ASSERT_NO_FATAL_FAILURE(LoadGameFaceParts());
    ASSERT_EQ(
        Run("Face = require 'CvGui.Modules.Face' "
            "faces = {Face.New(nil, 2166136261), Face.New(nil, 16777619)} "
            "handlers.game = function() "
            "ui.SetNextWindowPos(Vector2(0, 0), 'Always') ui.SetNextWindowSize(Vector2(320, 200), 'Always') "
            "ui.Begin('faces', {'NoTitleBar', 'NoScrollbar'}) "
            "for i, f in ipairs(faces) do ui.Image(f.textureId, Vector2(118, 114), Vector2(0, 0), "
            "f.textureSize, Color(255, 255, 255, 255)) ui.SameLine() end "
            "ui.End() end"),
        "");
    Image image;
    for (int frame = 0; frame < 2; frame++)
        image = Frame([] { CvGui::RunHandler(0.1, "game"); });
    // Each image 118 px wide, 8 px of item spacing between them.
    int differing = 0;
    for (int y = 8; y < 8 + 114; ++y)
        for (int x = 8; x < 8 + 118; ++x)
            differing += std::memcmp(image.At(x, y), image.At(x + 126, y), 3) != 0;
    EXPECT_GT(differing, 118 * 114 / 4);
    for (int left : {8, 8 + 126}) {
        SCOPED_TRACE(left);
        // The middle of the face, between the eyes and the mouth: not the
        // background, and more than one colour across the face.
        const uint8_t* middle = image.At(left + 59, 8 + 50);
        EXPECT_NE(std::memcmp(middle, image.At(left + 2, 8 + 2), 3), 0);
        int colours = 0;
        for (int x = left + 30; x < left + 88; x += 2)
            colours += std::memcmp(image.At(x, 8 + 30), middle, 3) != 0;
        EXPECT_GT(colours, 4);
    }
    EXPECT_TRUE(FatalMessages().empty());
    FaceParts::Uninit();
    Cv::renderer = nullptr;
}

// A face is made a frame before it shows when its window is new (hidden in
// its first frame): the UI draws it once where it is made, so that the
// graphics driver builds its code for the face's texture then, in a draw
// that shows nothing.
TEST_F(UiPixelsTest, AFaceIsDrawnOnceUnseenWhereItIsMade) {
    Cv::renderer = s_renderer;
    Cv::gui = gui.get();
    ASSERT_NO_FATAL_FAILURE(LoadGameFaceParts());
    ASSERT_EQ(Run("Face = require 'CvGui.Modules.Face'"), "");
    Graphics::Stats& stats = s_renderer->GetStats();
    int32_t draws = -1;
    const Image image = Frame([&] {
        const int32_t before = stats.GetStatCount(Graphics::Stats::STAT_DRAWCALL);
        ASSERT_EQ(Run("face = Face.New(nil, 42)"), "");
        draws = stats.GetStatCount(Graphics::Stats::STAT_DRAWCALL) - before;
    });
    EXPECT_EQ(draws, 1);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        ASSERT_EQ(std::memcmp(&image.rgba[i], "\0\0\0", 3), 0) << "pixel " << i / 4;
    FaceParts::Uninit();
    Cv::gui = nullptr;
    Cv::renderer = nullptr;
}

} // namespace
