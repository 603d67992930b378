// The settings' bounds: each kind of setting takes the values it means and
// refuses the rest, the defaults pass their own checks, and the settings
// store puts a refused value's fallback in its place for the run, naming the
// key, while the file keeps what it holds.

#include "app/GameConfig.h"
#include "app/SettingBounds.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/TempFolder.h"
#include "core/FileSystem.h"

namespace {

TEST(SettingBounds, EachKindTakesWhatItMeansAndRefusesTheRest) {
    const struct {
        const char* key;
        const char* value;
        bool taken;
    } cases[] = {
        {"VSync", "0", true},
        {"VSync", "7", true},
        {"VSync", "yes", false},
        {"VSync", "1.0", false},
        {"ScrWidth", "320", true},
        {"ScrWidth", "16384", true},
        {"ScrWidth", "60000", false},
        {"ScrWidth", "319", false},
        {"ScrWidth", "99999999999999999999", false},
        {"ScrHeight", " 720 ", true},
        {"ScriptMemoryLimitMB", "64", true},
        {"ScriptMemoryLimitMB", "4096", true},
        {"ScriptMemoryLimitMB", "4097", false},
        {"ScriptMemoryLimitMB", "63", false},
        {"MasterVolume", "0", true},
        {"MasterVolume", "1", true},
        {"MasterVolume", "-3", false},
        {"MasterVolume", "1.01", false},
        {"SfxVolume", "nan", false},
        {"MusicVolume", "inf", false},
        {"MusicVolume", "abc", false},
        {"FOVVertical", "12px", false},
        {"SectorViewXRotation", "-90.5", true},
        {"HeadtrackingPort", "0", true},
        {"HeadtrackingPort", "65536", false},
        {"GalaxyGeneratorVersion", "2", false},
        {"RendererName", "anything at all", true},
        {"Lang", "en", true},
        {"Lang", "pt_BR", true},
        {"Lang", "../../etc", false},
        {"Lang", "", false},
        {"GalaxyGenerator", "legacy", true},
        {"GalaxyGenerator", "", false},
        {"GalaxyGenerator", "other", false},
        {"SoundRecordFile", "", true},
        {"SoundRecordFile", "audio.raw", true},
        {"SoundRecordFile", "my-session_2.raw", true},
        {"SoundRecordFile", "/tmp/audio.raw", false},
        {"SoundRecordFile", "../audio.raw", false},
        {"SoundRecordFile", "saves/audio.raw", false},
        {"SoundRecordFile", "..raw", false},
        {"SoundRecordFile", ".raw", false},
        {"SoundRecordFile", "config.ini", false},
        {"SoundRecordFile", "audio.raw\\..\\x.raw", false},
        {"HeadtrackingIP", "", true},
        {"HeadtrackingIP", "127.0.0.1", true},
        {"HeadtrackingIP", "127.1.2.3", true},
        {"HeadtrackingIP", "::1", true},
        {"HeadtrackingIP", "::ffff:127.0.0.1", true},
        {"HeadtrackingIP", "0.0.0.0", false},
        {"HeadtrackingIP", "::", false},
        {"HeadtrackingIP", "192.168.1.20", false},
        {"HeadtrackingIP", "::ffff:10.0.0.1", false},
        {"HeadtrackingIP", "localhost", false},
        {"HeadtrackingIP", "attacker.example", false},
    };
    for (const auto& c : cases) {
        const std::string why = SettingBounds::WhyRefused(SettingBounds::Of(c.key), c.value);
        EXPECT_EQ(why.empty(), c.taken) << c.key << "=" << c.value << ": " << why;
    }
}

TEST(SettingBounds, EveryFallbackPassesItsOwnCheck) {
    for (const SettingBounds::Setting& setting : SettingBounds::Table())
        EXPECT_EQ(SettingBounds::WhyRefused(setting, SettingBounds::Fallback(setting)), "") << setting.key;
}

class GameConfigBounds : public testing::Test {
protected:
    TempFolder folder;
    FileSystem::FileSourceFS user{folder.Path().string()};
};

TEST_F(GameConfigBounds, ACleanStartRefusesNothing) {
    const GameConfig config(user, "config.ini", {});
    EXPECT_TRUE(config.Refusals().empty());
}

TEST_F(GameConfigBounds, ADamagedFileStartsWithTheFallbacksNamingEachKey) {
    const std::string damaged = "ScrWidth=60000\nScrHeight=60000\nScriptMemoryLimitMB=99999999\n"
                                "SoundRecordFile=/home/player/.bashrc\nHeadtrackingIP=attacker.example\n"
                                "GalaxyGenerator=\nLang=../x\nMasterVolume=nan\nFOVVertical=70\n"
                                "Unchecked=12px\n";
    folder.Write("config.ini", damaged);
    // A bad value given on the command line is refused as one in the file.
    GameConfig config(user, "config.ini", {{"HeadtrackingPort", "-1"}});
    const struct {
        const char* key;
        const char* value; // in effect: the fallback, or what the file holds
        bool present;
    } cases[] = {
        {"ScrWidth", "1280", true},
        {"ScrHeight", "720", true},
        {"ScriptMemoryLimitMB", "1024", true},
        {"SoundRecordFile", "", true},
        {"HeadtrackingIP", "", true},
        {"HeadtrackingPort", "4242", true},
        {"GalaxyGenerator", "legacy", true},
        {"Lang", "en", true},
        {"MasterVolume", "0.8", true},
        {"FOVVertical", "70", true},
        {"Unchecked", "12px", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.String(c.key, "<absent>"), c.value) << c.key;
    // A key outside the table reads as its caller's fallback when it is no number.
    EXPECT_EQ(config.Int("Unchecked", -1), -1);

    std::string refusals;
    for (const std::string& line : config.Refusals())
        refusals += line + "\n";
    for (const char* key : {"ScrWidth", "ScrHeight", "ScriptMemoryLimitMB", "SoundRecordFile",
                            "HeadtrackingIP", "HeadtrackingPort", "GalaxyGenerator", "Lang", "MasterVolume"})
        EXPECT_NE(refusals.find(std::string("setting ") + key + ": "), std::string::npos) << key << "\n"
                                                                                          << refusals;
    EXPECT_EQ(config.Refusals().size(), 9u) << refusals;
    EXPECT_NE(refusals.find("setting ScrWidth: '60000' is outside 320 to 16384; using '1280'"),
              std::string::npos)
        << refusals;

    // Nothing is written; a later save keeps the player's other values and
    // the file is read the same way at the next start.
    EXPECT_EQ(folder.Read("config.ini"), damaged);
    config.SetInt("VSync", 0);
    ASSERT_TRUE(config.Save());
    const GameConfig next(user, "config.ini", {});
    EXPECT_EQ(next.Int("ScrWidth", -1), 1280);
    EXPECT_EQ(next.Int("VSync", -1), 0);
    // The command line's value is gone, and so is the empty one (a save
    // writes no empty value).
    EXPECT_EQ(next.Refusals().size(), 7u);
}

} // namespace
