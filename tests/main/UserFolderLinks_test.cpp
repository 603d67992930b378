// The user's save and mods folders kept elsewhere through symbolic links:
// followed where they lead. A link that dangles (a disk not plugged in) or
// loops lets the program start all the same, saying why in the log and, for
// saves, wherever the player saves or lists them.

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

// The text as the log writes it: naming the user folder's files user://...
std::string AsLogged(std::string text, const fs::path& user) {
    const std::string folder = user.string() + "/";
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "user://");
    return text;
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
    ProgramRun run({PickedHeadtrackingPort}, UserFolderEnv(home));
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
        const std::string noSaves =
            "Games can't be saved or loaded: " + BreakFolder(user, "savefiles", saves);
        const std::string noMods = "No mods can be loaded: " + BreakFolder(user, "mods", mods);
        ProgramRun run({}, UserFolderEnv(home));
        ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        for (const std::string& why : {noSaves, noMods}) {
            EXPECT_NE(run.UserFile("output.txt").find(AsLogged(why, user)), std::string::npos)
                << run.UserFile("output.txt");
            EXPECT_NE(run.Stderr().find(why), std::string::npos) << run.Stderr();
        }
        EXPECT_FALSE(fs::exists(home.Path() / "unplugged"));
    }
}

// Wherever games are saved or listed the player is told why they can't be,
// in one program run: the main menu's Load, saving from a script, the game's
// menu and the quick-save key (Ctrl+F9), whose message shows on the HUD.
TEST(UserFolderLinks, EveryPlaceGamesAreSavedOrListedSaysWhyTheyCantBe) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // Reports each new text of the Load list, the game's menu and the HUD's
    // messages, and again once it shows whole on the screen; and what saving
    // answers at once.
    const TestUserFolder home("unplugged", R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

local watched = { ["Load game"] = true, ["Game menu"] = true, hudMessages = true }
-- The windows begun and not yet ended; the texts drawn and those shown
-- whole, by window. Why games can't be saved drawn past the screen's edge
-- is a failure (told at once: a message shows for a few seconds, a frame or
-- two on a loaded machine).
local windows, drawn, whole = {}, {}, {}
local begin, finish = ui.Begin, ui.End
ui.Begin = function(name, ...)
	windows[#windows + 1] = name
	return begin(name, ...)
end
ui.End = function(...)
	windows[#windows] = nil
	return finish(...)
end
local function saw(window, text)
	local key = window .. "\0" .. text
	if not drawn[key] then
		drawn[key] = true
		print("Text in " .. window .. ": " .. text)
	end
	local min, max = ui.GetItemRect()
	if min.x >= 0 and max.x <= Engine.cvgui.screen_width then
		if not whole[key] then print("Shown whole in " .. window .. ": " .. text) end
		whole[key] = true
	elseif text:find("Games can't", 1, true) then
		print("Test failure: past the screen's edge in " .. window .. ": " .. text)
	end
end
for _, name in ipairs({ "Text", "TextWrapped" }) do
	local draw = ui[name]
	ui[name] = function(text, ...)
		local result = draw(text, ...)
		local window = windows[#windows]
		if watched[window] and type(text) == "string" then saw(window, text) end
		return result
	end
end
Event.Register('onGameStart', function()
	local ok, result = pcall(Game.SaveGame, 'unplugged')
	print('Links: saving says ' .. tostring(result))
end)
)",
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const fs::path user = home.Path() / "Corvane";
    const std::string why =
        AsLogged("Games can't be saved or loaded: " + BreakFolder(user, "savefiles", "dangles"), user);
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    // The window's first text past the log's first `from` bytes, once it
    // is due (a game's window shows its text in the frame it opens).
    auto firstText = [&](const std::string& window, size_t from, const Due& due) {
        const std::string line = "Text in " + window + ": ";
        return WaitForLogText(run, line, from, due) ? LogTextAfter(log().substr(from), line) : "(none)";
    };
    auto shownWhole = [&](const std::string& window, size_t from, const Due& due) {
        return WaitForLogText(run, "Shown whole in " + window + ": " + why, from, due);
    };
    // At the main menu no frames are counted, but the list's first text is
    // its message and the module tells a text past the screen's edge at once.
    const Due atMenu;
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    ASSERT_EQ(firstText("Load game", 0, atMenu), why) << log();
    ASSERT_TRUE(shownWhole("Load game", 0, atMenu)) << log();
    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Links: saving says ", 0)) << log();
    EXPECT_EQ(LogTextAfter(log(), "Links: saving says "), why);
    const size_t playing = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    ASSERT_EQ(firstText("Game menu", playing, Due{.frames = 30}), why) << log();
    ASSERT_TRUE(shownWhole("Game menu", playing, Due{.frames = 30})) << log();
    // Out of the station screen (the game starts docked) to the world view,
    // where the HUD shows the comms log's messages.
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    ASSERT_TRUE(PressKey(display, run, "F1")) << log();
    const size_t keyed = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"key", "ctrl+F9"}), 0);
    // The key is sent while the program draws on: frames to spare for it.
    ASSERT_EQ(firstText("hudMessages", keyed, Due{.frames = 120}), why) << log();
    ASSERT_TRUE(shownWhole("hudMessages", keyed, Due{.frames = 120})) << log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
