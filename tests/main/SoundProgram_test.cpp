// The program's sound from start-up to the main menu: a script plays a track
// there; with sound disabled or with unusable volume settings nothing breaks.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

TEST(SoundProgram, MusicPlaysInTheMainMenuAndBadSettingsBreakNothing) {
    const struct {
        std::vector<std::string> settings;
        const char* music; // playing, song name, number of tracks
    } cases[] = {
        {{}, "true music/core/drift 2"},
        {{"-game", "DisableSound=1"}, "false music/core/drift 0"},
        {{"-game", "MasterVolume=-3", "SfxVolume=nan", "MusicVolume=abc", "MasterMuted=1"},
         "true music/core/drift 2"},
    };
    for (const auto& c : cases) {
        char homeTemplate[] = "/tmp/corvane-sound-XXXXXX";
        ASSERT_NE(::mkdtemp(homeTemplate), nullptr);
        const std::filesystem::path home = homeTemplate;
        // A mod that plays a track when the main menu is entered, keeps what
        // the music player says in the settings file and quits.
        const std::filesystem::path modules = home / "Corvane/mods/player/modules";
        std::filesystem::create_directories(modules);
        std::ofstream(modules / "play.lua")
            << "local Engine = require 'Engine'\n"
               "local Music = require 'Music'\n"
               "require('Event').Register('onEnterMainMenu', function()\n"
               "  Music.Play('music/core/drift')\n"
               "  Engine.SettingsSetString('MusicCheck', tostring(Music.IsPlaying()) .. ' ' ..\n"
               "    Music.GetSongName() .. ' ' .. #Music.GetSongList())\n"
               "  Engine.SaveSettings()\n"
               "  Engine.Quit()\n"
               "end)\n";
        {
            ProgramRun run(c.settings,
                           {{"XDG_DATA_HOME", home.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
            EXPECT_EQ(run.Wait(), 0) << run.Stderr();
            EXPECT_EQ(run.Stderr(), "");
        }
        const std::string log = ProgramRun::ReadFile((home / "Corvane/output.txt").string());
        EXPECT_NE(log.find("Loading [00%]: Sound::Init took"), std::string::npos) << log;
        const std::string config = ProgramRun::ReadFile((home / "Corvane/config.ini").string());
        EXPECT_NE(config.find(std::string("MusicCheck=") + c.music), std::string::npos)
            << (c.settings.empty() ? "" : c.settings[1]) << "\n"
            << config;
        std::filesystem::remove_all(home);
    }
}
