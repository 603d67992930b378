// What a mod may do with the settings: read them, never change or save them,
// so that nothing it tries reaches a later start. And a settings file damaged
// by hand (or by anyone) never stops the start: each value outside what its
// setting means is replaced by the setting's default with a warning naming
// the key, a file a setting names stays inside the user folder, and a window
// the display can't hold is made one it can.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file of the player's beside the user folder, which no setting may empty.
const std::string SentinelText = "the player's own file, beside the user folder.\n";

fs::path WriteSentinel(const TestUserFolder& home) {
    const fs::path sentinel = home.Path() / "sentinel.txt";
    std::ofstream(sentinel) << SentinelText;
    return sentinel;
}

// The mod tries each change in a protected call, one log line each, then
// quits.
std::string ChangingModule(const fs::path& sentinel) {
    const std::string outside = "'" + sentinel.string() + "'";
    return R"(
local Engine = require 'Engine'
local Game = require 'Game'
local Lang = require 'Lang'

local function try(what, f)
	local ok, err = pcall(f)
	print('Mod: ' .. what .. ': ' .. (ok and 'done' or tostring(err)))
end

require('Event').Register('onEnterMainMenu', function()
	print('Mod: reads ScrWidth ' .. Engine.SettingsGetInt('ScrWidth'))
	try('record outside', function() Engine.SettingsSetString('SoundRecordFile', )" +
           outside + R"() end)
	try('record above', function() Engine.SettingsSetString('SoundRecordFile', '../sentinel.txt') end)
	try('wide window', function() Engine.SettingsSetInt('ScrWidth', 60000) end)
	try('huge window', function() Engine.SetVideoResolution(60000, 60000) end)
	try('listen anywhere', function() Engine.SettingsSetString('HeadtrackingIP', '0.0.0.0') end)
	try('record through Game', function() Game.SetConfigString('SoundRecordFile', )" +
           outside + R"() end)
	try('language', function() Lang.SetCurrentLanguage('en') end)
	try('save', function() Engine.SaveSettings() end)
	Engine.Quit()
end)
)";
}

// Runs the program at the main menu's first frame and ends it there; answers
// its log.
std::string StartToTheMenu(const OwnDisplay& display, const TestUserFolder& home, std::string& stderrText) {
    ProgramRun run({PickedHeadtrackingPort}, WindowedEnv(display, home));
    EXPECT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Report();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Report();
    stderrText = run.Stderr();
    return run.UserFile("output.txt");
}

} // namespace

TEST(ModSettings, AModChangesNoSettingAndTheNextStartIsClean) {
    const OwnDisplay display;
    const TestUserFolder home("settings");
    ASSERT_FALSE(home.Path().empty());
    const fs::path sentinel = WriteSentinel(home);
    AddModFile(home, "settings", "modules/settings.lua", ChangingModule(sentinel));
    {
        ProgramRun run({PickedHeadtrackingPort}, WindowedEnv(display, home));
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        EXPECT_EQ(run.Stderr(), "");
        const std::string log = run.UserFile("output.txt");
        EXPECT_EQ(LogTextAfter(log, "Mod: reads ScrWidth "), "1280") << log;
        const std::pair<const char*, const char*> tries[] = {
            {"record outside", "Engine.SettingsSetString"},  {"record above", "Engine.SettingsSetString"},
            {"wide window", "Engine.SettingsSetInt"},        {"huge window", "Engine.SetVideoResolution"},
            {"listen anywhere", "Engine.SettingsSetString"}, {"record through Game", "Game.SetConfigString"},
            {"language", "Lang.SetCurrentLanguage"},         {"save", "Engine.SaveSettings"},
        };
        for (const auto& [what, function] : tries) {
            const std::string answer = LogTextAfter(log, std::string("Mod: ") + what + ": ");
            EXPECT_NE(answer.find(std::string(function) + ": a mod may read the settings but not change"),
                      std::string::npos)
                << what << ": " << answer;
        }
    }
    // Nothing of the mod's was written for the next start (the program
    // writes the settings file at every start, with what it holds).
    const std::string settings = ProgramRun::ReadFile((home.Path() / "Corvane/config.ini").string());
    for (const char* key : {"SoundRecordFile", "HeadtrackingIP", "ScrWidth=60000"})
        EXPECT_EQ(settings.find(key), std::string::npos) << key << "\n" << settings;

    // A fresh program, without the mod, starts clean to the main menu.
    fs::remove_all(home.Path() / "Corvane/mods/settings");
    fs::remove(home.Path() / "Corvane/output.txt");
    std::string stderrText;
    const std::string log = StartToTheMenu(display, home, stderrText);
    EXPECT_EQ(stderrText, "");
    EXPECT_EQ(log.find("Warning:"), std::string::npos) << log;
    EXPECT_EQ(ProgramRun::ReadFile(sentinel.string()), SentinelText);
}

TEST(ModSettings, ADamagedSettingsFileStartsToTheMenuWithWarningsNamingEachKey) {
    const OwnDisplay display;
    const struct {
        const char* what;
        std::string settings; // "{sentinel}" stands for the sentinel's path
        bool linkRecording;   // the user folder's audio.raw links to the sentinel
        std::vector<std::string> warnings;
    } cases[] = {
        {"out of bounds",
         "ScrWidth=60000\nScrHeight=60000\nScriptMemoryLimitMB=99999999\nSoundRecordFile={sentinel}\n"
         "HeadtrackingIP=bogus.invalid\nGalaxyGenerator=\nMasterVolume=-3\n",
         false,
         {"setting ScrWidth: '60000' is outside 320 to 16384; using '1280'",
          "setting ScrHeight: '60000' is outside 200 to 16384; using '720'",
          "setting ScriptMemoryLimitMB: '99999999' is outside 64 to 4096; using '1024'",
          "setting SoundRecordFile: '{sentinel}' is not a plain file name ending in \".raw\" (the file goes "
          "in "
          "the user folder); using none",
          "setting HeadtrackingIP: 'bogus.invalid' is not a numeric loopback address; using none",
          "setting GalaxyGenerator: '' is not 'legacy', the only one there is; using 'legacy'",
          "setting MasterVolume: '-3' is outside 0 to 1; using '0.8'"}},
        {"within bounds, but not for this display and folder",
         "ScrWidth=4000\nScrHeight=3000\nSoundRecordFile=audio.raw\n",
         true,
         {"settings ScrWidth and ScrHeight: a window of 4000x3000 is larger than the display (1280x720); "
          "making it 1280x720",
          "setting SoundRecordFile: 'audio.raw' leads out of the user folder; nothing is recorded"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TestUserFolder home("damaged");
        ASSERT_FALSE(home.Path().empty());
        const fs::path sentinel = WriteSentinel(home);
        const fs::path user = home.Path() / "Corvane";
        // The sentinel's path, and as far as a warning shows it.
        const auto withSentinel = [&](std::string text, bool shown) {
            const std::string path = sentinel.string();
            for (size_t at; (at = text.find("{sentinel}")) != std::string::npos;)
                text.replace(at, 10, shown && path.size() > 64 ? path.substr(0, 64) + "..." : path);
            return text;
        };
        const std::string settings = withSentinel(c.settings, false);
        std::ofstream(user / "config.ini") << settings;
        if (c.linkRecording)
            fs::create_symlink(sentinel, user / "audio.raw");

        std::string stderrText;
        const std::string log = StartToTheMenu(display, home, stderrText);
        for (const std::string& warning : c.warnings) {
            const std::string line = withSentinel(warning, true);
            EXPECT_NE(log.find("Warning:  " + line + "\n"), std::string::npos) << line << "\n" << log;
            EXPECT_NE(stderrText.find("Warning: " + line + "\n"), std::string::npos) << line << "\n"
                                                                                     << stderrText;
        }
        EXPECT_EQ(stderrText.find("Fatal"), std::string::npos) << stderrText;
        EXPECT_EQ(ProgramRun::ReadFile(sentinel.string()), SentinelText);
        // The values the player wrote are kept (the program writes the
        // settings file at every start): only this run used the defaults.
        const std::string kept = ProgramRun::ReadFile((user / "config.ini").string());
        for (size_t from = 0, end; (end = settings.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = settings.substr(from, end - from);
            if (line.back() != '=') {
                EXPECT_NE(kept.find(line + "\n"), std::string::npos) << line << "\n" << kept;
            }
        }
    }
}
