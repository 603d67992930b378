// Texts of any length from scripts (a save's names, a mod's, a script's
// output) drawn by every function of the interface that draws a text, through
// the complete renderer: each is cut to the bound of a drawn text, where a
// character begins, and drawn; none ends the program, though ImGui's 16-bit
// indices reach some 16 000 characters of one text and a text of megabytes
// would reserve gigabytes. The console's lines are drawn cut too, and
// polygons and paths as long as the indices reach.

#include "UiPixelsTest.h"

#include <string>

#include "../support/HeapPeak.h"
#include "ui/DrawnText.h"
#include "ui/LuaConsole.h"

namespace {

TEST(DrawnText, IsCutToTheBoundWhereACharacterBegins) {
    const std::string bound(CvGui::MaxDrawnTextBytes, 'L');
    // "é" is two bytes, "€" three: the bound falls inside one.
    const std::string accents = std::string(CvGui::MaxDrawnTextBytes - 1, 'e') + "\xC3\xA9" + "xyz";
    const std::string euros = [] {
        std::string text;
        while (text.size() < CvGui::MaxDrawnTextBytes + 10)
            text += "\xE2\x82\xAC";
        return text;
    }();
    const struct {
        const char* what;
        std::string text;
        size_t kept;
    } cases[] = {
        {"empty", "", 0},
        {"short", "Sol", 3},
        {"at the bound", bound, CvGui::MaxDrawnTextBytes},
        {"one past it", bound + "L", CvGui::MaxDrawnTextBytes},
        {"a two-byte letter across it", accents, CvGui::MaxDrawnTextBytes - 1},
        {"three-byte signs", euros, CvGui::MaxDrawnTextBytes / 3 * 3},
        {"10 MB", std::string(10 << 20, 'L'), CvGui::MaxDrawnTextBytes},
    };
    for (const auto& c : cases) {
        const std::string_view drawn = CvGui::DrawnText(c.text);
        EXPECT_EQ(drawn.size(), c.kept) << c.what;
        EXPECT_EQ(drawn.data(), c.text.data()) << c.what;
    }
}

using LongTexts = UiPixelsTest;

// Where a call draws its text: on the window's first lines, down the whole
// window (wrapped), or in a tooltip, wherever the pointer puts it.
enum class Drawn { Top, Fills, Anywhere };

// Each call draws the global `long`, 20 000 letters or 10 MB of them, in a
// window filling the target, wrapped where the call wraps.
TEST_F(LongTexts, EveryTextCallDrawsALongTextCut) {
    const struct {
        const char* call;
        Drawn drawn;
    } cases[] = {
        {"ui.Text(long)", Drawn::Top},
        {"ui.TextWrapped(long)", Drawn::Fills},
        {"ui.PushTextWrapPos(0) ui.Text(long) ui.PopTextWrapPos()", Drawn::Fills},
        {"ui.TextColored(Color(255, 255, 255, 255), long)", Drawn::Top},
        {"ui.BulletText(long)", Drawn::Top},
        {"ui.TextEllipsis(long)", Drawn::Top},
        {"ui.Button(long)", Drawn::Top},
        {"ui.Selectable(long)", Drawn::Top},
        {"ui.Combo('##c', 0, {long, 'b'})", Drawn::Top},
        {"ui.ProgressBar(0.5, Vector2(300, 40), long)", Drawn::Top},
        {"ui.AddText(ui.GetCursorScreenPos(), Color(255, 255, 255, 255), long, 300)", Drawn::Fills},
        {"ui.SetTooltip(long)", Drawn::Anywhere},
        {"ui.BeginTooltip() ui.PushTextWrapPos(300) ui.Text(long) ui.PopTextWrapPos() ui.EndTooltip()",
         Drawn::Anywhere},
    };
    for (const char* length : {"20000", "10 * 1024 * 1024"}) {
        ASSERT_EQ(Run(std::string("long = string.rep('L', ") + length + ")"), "");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.call) + " of " + length);
            ASSERT_EQ(Run(std::string("handlers.game = function() "
                                      "ui.SetNextWindowPos(Vector2(0, 0), 'Always') "
                                      "ui.SetNextWindowSize(Vector2(320, 200), 'Always') "
                                      "ui.Begin('long', {'NoTitleBar', 'NoBackground'}) ") +
                          c.call + " ui.End() end"),
                      "");
            Image image;
            for (int frame = 0; frame < 2; frame++) // a new window shows from its second frame
                image = Frame([] { CvGui::RunHandler(0.1, "game"); });
            const int topRows = c.drawn == Drawn::Anywhere ? HEIGHT : 40;
            EXPECT_GT(image.CountBright(0, 0, WIDTH, topRows), 100);
            if (c.drawn == Drawn::Fills) {
                EXPECT_GT(image.CountBright(0, HEIGHT - 30, WIDTH, HEIGHT - 10), 100);
            }
        }
    }
    EXPECT_TRUE(FatalMessages().empty());
}

// A script measures a long text as it is drawn: its first bytes up to the
// bound, cut where a character begins.
TEST_F(LongTexts, ALongTextMeasuresAsItsDrawnPart) {
    const std::string kept = std::to_string(CvGui::MaxDrawnTextBytes);
    const std::string keptEuros = std::to_string(CvGui::MaxDrawnTextBytes / 3 * 3);
    ASSERT_EQ(Run("euros = string.rep('\\226\\130\\172', 5000) "
                  "function width(text) return ui.CalcTextSize(text).x end"),
              "");
    std::string widths;
    Frame([&] {
        ImGui::Begin("measure");
        widths = Eval("tostring(width(string.rep('L', 20000)) == width(string.rep('L', " + kept +
                      "))) .. ' ' .. tostring(width(euros) == width(euros:sub(1, " + keptEuros +
                      "))) .. ' ' .. tostring(width(string.rep('L', 20000)) > width(string.rep('L', " + kept +
                      " - 1)))");
        ImGui::End();
    });
    EXPECT_EQ(widths, "true true true");
}

// The console shows what scripts answer and log, a mod's too: a line of a
// megabyte shows its first part across the window, and drawing it takes a
// few megabytes at most, where ImGui would reserve room for the whole text
// at once, some 90 bytes a character.
TEST_F(LongTexts, TheConsoleShowsALongLineCut) {
    LuaConsole console(nullptr, [] { return true; });
    // The first frame bakes the fonts. The long line comes after it: a draw
    // list keeps the room it once took.
    Frame([&] { console.Draw(); });
    console.ExecLua("string.rep('L', 1024 * 1024)");
    ASSERT_EQ(console.GetOutput().back().size(), size_t(1) << 20);
    const HeapPeak heap;
    const Image image = Frame([&] { console.Draw(); });
    EXPECT_LT(heap.Peak(), size_t(16) << 20);
    // The answer's line, under the typed one, reaches the window's right
    // edge, past the typed line's end.
    EXPECT_GT(image.CountBright(WIDTH - 60, 0, WIDTH - 10, 60), 50);
    EXPECT_TRUE(FatalMessages().empty());
}

// A polygon and a path of as many points as the interface takes are drawn.
TEST_F(LongTexts, PolygonsAndPathsAsLongAsTakenAreDrawn) {
    ASSERT_EQ(Run(R"(
        local n = 8192
        points = {}
        for i = 0, n - 1 do
            local a = 2 * math.pi * i / n
            points[#points + 1] = 160 + 80 * math.cos(a)
            points[#points + 1] = 100 + 80 * math.sin(a)
        end
        handlers.game = function()
            ui.SetNextWindowPos(Vector2(0, 0), 'Always')
            ui.SetNextWindowSize(Vector2(320, 200), 'Always')
            ui.Begin('shapes', {'NoTitleBar', 'NoBackground'})
            ui.AddConvexPolyFilled(points, Color(255, 255, 255, 255), true)
            for i = 1, 16 do ui.PathArcTo(Vector2(160, 100), 90, 0, 2 * math.pi, 511) end
            ui.PathStroke(Color(255, 255, 255, 255), false, 6)
            ui.End()
        end)"),
              "");
    Image image;
    for (int frame = 0; frame < 2; frame++)
        image = Frame([] { CvGui::RunHandler(0.1, "game"); });
    EXPECT_TRUE(Image::Bright(image.At(160, 100))); // inside the polygon
    EXPECT_TRUE(Image::Bright(image.At(250, 100))); // on the path
    EXPECT_FALSE(Image::Bright(image.At(10, 10)));
    EXPECT_TRUE(FatalMessages().empty());
}

} // namespace
