/*
 * Draws a model spinner from a script in the pixel fixture and checks the rendered image by
 * counting coloured pixels. The script stores a handler that each frame runs, so later snippets
 * can change the spinner between frames.
 */
#include "../ui/UiPixelsTest.h"
#include "bindings/gameui/GameUiServices.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"

namespace {

// The pixels fixture with the game's parts of the UI.
class GameUiPixelsTest : public UiPixelsTest {
protected:
    // Static because a reference to it is returned.
    const CvGui::UiGame& GameUi() const override {
        static const CvGui::GameUiServices parts;
        return parts;
    }
};

// The placeholder model (a magenta cube) drawn by a spinner into its target
// and shown by a script; sizes no target can have show an empty item.
TEST_F(GameUiPixelsTest, ModelSpinnerShowsItsModel) {
    // The cache is local, so the globals set here are cleared at the end of the test.
    ModelCache cache(s_renderer);
    Cv::modelCache = &cache;
    Cv::renderer = s_renderer;
    ASSERT_EQ(
        Run("spinner = require('CvGui.Modules.ModelSpinner')() "
            "spinner:setSize(Vector2(100, 100)) spinner:setModel('error') "
            "handlers.game = function() "
            "ui.SetNextWindowPos(Vector2(0, 0), 'Always') ui.SetNextWindowSize(Vector2(320, 200), 'Always') "
            "ui.Begin('spinner', {'NoTitleBar', 'NoScrollbar'}) spinner:draw() "
            "rect = {ui.GetItemRect()} ui.End() end"),
        "");
    Image image;
    // Only the second frame's image is kept for the checks.
    for (int frame = 0; frame < 2; frame++)
        image = Frame([] { CvGui::RunHandler(0.1, "game"); });
    // Counts pixels with strong red and blue and weak green; x1 and y1 are exclusive.
    auto magenta = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                count += image.At(x, y)[0] > 150 && image.At(x, y)[1] < 80 && image.At(x, y)[2] > 150;
        return count;
    };
    // The 100 by 100 item is looked for 8 pixels inside the window, so no magenta may appear from
    // x = 110 on.
    EXPECT_GT(magenta(8, 8, 108, 108), 500);
    EXPECT_EQ(magenta(110, 0, WIDTH, HEIGHT), 0);
    EXPECT_EQ(Eval("rect[2].x - rect[1].x"), "100");

    // Zero, negative, NaN and oversized dimensions must still draw a frame without a script error,
    // and the tag position reads 0.
    for (const char* size : {"Vector2(0, 0)", "Vector2(-1, 5)", "Vector2(0/0, 10)", "Vector2(70000, 10)"}) {
        ASSERT_EQ(Run(std::string("spinner:setSize(") + size + ")"), "") << size;
        Frame([] { CvGui::RunHandler(0.1, "game"); });
        EXPECT_EQ(Eval("spinner:getTagPos('none').x"), "0") << size;
    }
    // The bad second argument must fail as an ordinary script error, with no fatal message.
    EXPECT_NE(Run("spinner:setModel('error', 5)"), "");
    EXPECT_TRUE(FatalMessages().empty());
    Cv::modelCache = nullptr;
    Cv::renderer = nullptr;
}

} // namespace
