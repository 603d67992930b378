// The user's save and mods folders kept elsewhere through symbolic links:
// followed where they lead. A link that dangles (a disk not plugged in) or
// loops lets the program start all the same, saying why in the log and, for
// saves, in the game's menu where the player saves.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Puts a link at the folder's place in the user folder that dangles (to a
// folder that does not exist) or loops (to itself); answers what the
// program says of it.
std::string BreakFolder(const fs::path& user, const std::string& name, const std::string& how) {
    fs::remove_all(user / name);
    if (how == "loops") {
        fs::create_directory_symlink(name, user / name);
        return "'" + (user / name).string() + "' is a symbolic link that leads round in a loop";
    }
    const fs::path unplugged = user.parent_path() / "unplugged" / name;
    fs::create_directory_symlink(unplugged, user / name);
    return "'" + (user / name).string() + "' is a symbolic link to '" + unplugged.string() +
           "', which does not exist";
}

} // namespace

TEST(UserFolderLinks, SavesAndModsGoWhereTheirLinksLead) {
    const TestUserFolder home("linked", StartInOrbitModule("Mars") + R"(
Event.Register('onGameStart', function()
	local ok, result = pcall(Game.SaveGame, 'linked')
	print('Links: saved ' .. tostring(ok))
	Engine.Quit()
end)
)");
    ASSERT_FALSE(home.Path().empty());
    const fs::path user = home.Path() / "Corvane";
    const fs::path disk = home.Path() / "otherdisk";
    fs::create_directories(disk / "saves");
    fs::rename(user / "mods", disk / "mods");
    fs::create_directory_symlink(disk / "mods", user / "mods");
    fs::create_directory_symlink(disk / "saves", user / "savefiles");
    ProgramRun run({}, UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_NE(run.UserFile("output.txt").find("Links: saved true"), std::string::npos)
        << run.UserFile("output.txt");
    EXPECT_TRUE(fs::is_regular_file(disk / "saves/linked"));
    EXPECT_TRUE(fs::is_symlink(user / "savefiles"));
}

TEST(UserFolderLinks, BrokenLinksLetTheProgramStartAndSayWhy) {
    const std::pair<const char*, const char*> cases[] = {{"loops", "dangles"}, {"dangles", "loops"}};
    for (const auto& [saves, mods] : cases) {
        SCOPED_TRACE(std::string("saves ") + saves + ", mods " + mods);
        const TestUserFolder home("broken");
        ASSERT_FALSE(home.Path().empty());
        const fs::path user = home.Path() / "Corvane";
        const std::string noSaves = "Games can't be saved: " + BreakFolder(user, "savefiles", saves);
        const std::string noMods = "No mods can be loaded: " + BreakFolder(user, "mods", mods);
        ProgramRun run({}, UserFolderEnv(home));
        ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        for (const std::string& why : {noSaves, noMods}) {
            EXPECT_NE(run.UserFile("output.txt").find(why), std::string::npos) << run.UserFile("output.txt");
            EXPECT_NE(run.Stderr().find(why), std::string::npos) << run.Stderr();
        }
        EXPECT_FALSE(fs::exists(home.Path() / "unplugged"));
    }
}

TEST(UserFolderLinks, TheGameMenuSaysWhyGamesCantBeSaved) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // Reports each new text of the game menu's message line, and what
    // saving answers at once.
    const TestUserFolder home("unplugged", StartInOrbitModule("Mars") + R"(
local ui = require 'CvGui'
local wrapped, last = ui.TextWrapped, nil
ui.TextWrapped = function(text, ...)
	if text ~= last then
		last = text
		print('Menu text: ' .. tostring(text))
	end
	return wrapped(text, ...)
end
Event.Register('onGameStart', function()
	local ok, result = pcall(Game.SaveGame, 'unplugged')
	print('Links: saving says ' .. tostring(result))
end)
)");
    ASSERT_FALSE(home.Path().empty());
    const std::string why =
        "Games can't be saved: " + BreakFolder(home.Path() / "Corvane", "savefiles", "dangles");
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Links: saving says " + why, 0)) << log();
    const size_t playing = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    // The menu shows its message in the frame it opens.
    ASSERT_TRUE(WaitForLogText(run, "Menu text: " + why, playing, Due{.frames = 30})) << log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
