// The program's sound from start-up to the main menu: a script plays a track
// there; with sound disabled or with unusable volume settings nothing breaks.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SoundProgram, MusicPlaysInTheMainMenuAndBadSettingsBreakNothing) {
    const struct {
        std::vector<std::string> settings;
        const char* music; // playing, song name, number of tracks
        // What standard error holds: the warnings of the refused settings.
        const char* warnings;
    } cases[] = {
        {{}, "true music/core/drift 2", ""},
        {{"-game", "DisableSound=1"}, "false music/core/drift 0", ""},
        {{"-game", "MasterVolume=-3", "SfxVolume=nan", "MusicVolume=abc", "MasterMuted=1"},
         "true music/core/drift 2",
         "Warning: setting SfxVolume: 'nan' is not a finite number; using '0.8'\n"
         "Warning: setting MasterVolume: '-3' is outside 0 to 1; using '0.8'\n"
         "Warning: setting MusicVolume: 'abc' is not a finite number; using '0.8'\n"},
    };
    for (const auto& c : cases) {
        // A mod that plays a track when the main menu is entered, logs what
        // the music player says and quits.
        const TestUserFolder home("player", "local Engine = require 'Engine'\n"
                                            "local Music = require 'Music'\n"
                                            "require('Event').Register('onEnterMainMenu', function()\n"
                                            "  Music.Play('music/core/drift')\n"
                                            "  print('MusicCheck ' .. tostring(Music.IsPlaying()) .. ' ' ..\n"
                                            "    Music.GetSongName() .. ' ' .. #Music.GetSongList())\n"
                                            "  Engine.Quit()\n"
                                            "end)\n");
        ASSERT_FALSE(home.Path().empty());
        ProgramRun run(c.settings, UserFolderEnv(home));
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        EXPECT_EQ(run.Stderr(), c.warnings);
        const std::string log = run.UserFile("output.txt");
        EXPECT_NE(log.find("Loading [00%]: Sound::Init took"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("MusicCheck ") + c.music), std::string::npos)
            << (c.settings.empty() ? "" : c.settings[1]) << "\n"
            << log;
    }
}
