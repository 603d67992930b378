// End-to-end runs of the game mode into the scripts' main menu, in a real
// window on the test's X display.

#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

// The screenshot shortcut saves the menu as drawn, at the window's size; a
// click on Quit then ends the program in order.
TEST(MainMenu, ScreenshotShortcutSavesTheDrawnMenuAndQuitEndsTheProgramInOrder) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("menu");
    ASSERT_FALSE(home.Path().empty());
    // Drawn as a player's game draws it, multisampled and resolved.
    ProgramRun run(Multisampled(WindowedGameArgs()), WindowedEnv(display, home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();

    // Control+Print Screen, typed into this program's window.
    ASSERT_EQ(InWindow(display, run, {"key", "ctrl+Print"}), 0);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Screenshot screenshots/"))
        << run.UserFile("output.txt");
    ASSERT_TRUE(ClickWidget(display, run, "Quit")) << run.UserFile("output.txt");
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    const size_t firstFrame = log.find(FirstMenuFrame);
    const size_t shutdown = log.find("Cv shutting down.");
    ASSERT_NE(firstFrame, std::string::npos) << log;
    ASSERT_NE(shutdown, std::string::npos) << log;
    EXPECT_LT(firstFrame, shutdown);

    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(run.UserDir() + "/screenshots"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(std::filesystem::path(shots[0]).extension(), ".png");
    const Image shot = LoadPng(shots[0]);
    ASSERT_EQ(shot.width, 960) << IMG_GetError();
    ASSERT_EQ(shot.height, 600);

    // Against the sky in the top-left corner: the entries' panel fills
    // the middle of the window, and the title and the version have glyphs in
    // their places (the title centred at a fifth of the height, the version
    // in the bottom-right corner).
    const uint8_t* background = shot.At(1, 1);
    const int w = shot.width, h = shot.height;
    EXPECT_EQ(shot.ShareUnlike(background, w / 2 - 60, h * 6 / 10 - 8, w / 2 + 60, h * 6 / 10 + 8), 1.0);
    EXPECT_GT(shot.ShareUnlike(background, w * 3 / 10, h / 5, w * 7 / 10, h / 5 + 40), 0.05);
    EXPECT_GT(shot.ShareUnlike(background, w - 200, h - 30, w - 10, h - 10), 0.02);
    // Left of the panel the intro's sky shows: not one plain colour.
    EXPECT_GT(shot.ShareUnlike(background, 0, h * 3 / 10, w / 5, h / 2), 0.01);
}

// The mode is optional: settings right after the program's name start the
// game with them, here a window of the size they give.
TEST(MainMenu, SettingsWithoutAModeStartTheGameWithThem) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("menu");
    ASSERT_FALSE(home.Path().empty());
    std::vector<std::string> args = WindowedGameArgs();
    args.erase(args.begin()); // the mode
    for (std::string& arg : args) {
        if (arg.rfind("ScrWidth=", 0) == 0)
            arg = "ScrWidth=800";
        else if (arg.rfind("ScrHeight=", 0) == 0)
            arg = "ScrHeight=500";
    }
    ProgramRun run(args, WindowedEnv(display, home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    const Image shot = Screenshot(display, run);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(shot.width, 800) << IMG_GetError();
    EXPECT_EQ(shot.height, 500);
}
