/*
 * Checks the three layers of the game's settings: built-in defaults, then the file, then overrides
 * for one run, each winning over the one before. Every config is built on a fresh temporary
 * folder, and the second test saves one and reads it back to show which layers reach the disk.
 */
#include "app/GameConfig.h"

#include <gtest/gtest.h>

#include "../support/TempFolder.h"
#include "core/FileSystem.h"

namespace {

class GameConfigTest : public testing::Test {
protected:
    TempFolder folder;
    // Takes its path from `folder`, which must therefore be declared first.
    FileSystem::FileSourceFS user{folder.Path().string()};
};

} // namespace

TEST_F(GameConfigTest, DefaultsThenTheFileThenOverrides) {
    {
        const GameConfig config(user, "config.ini", {});
        // The fallbacks differ from the expected defaults, so a missing default cannot pass
        // unnoticed.
        EXPECT_EQ(config.Int("ScrWidth", -1), 1280);
        EXPECT_EQ(config.Int("WorkerThreads", -1), 0);
        EXPECT_EQ(config.Int("LogVerbose", -1), 1);
        EXPECT_EQ(config.Float("SfxVolume", -1.0f), 0.8f);
        EXPECT_EQ(config.String("Lang", ""), "en");
        EXPECT_EQ(config.String("RendererName", ""), "Opengl 3.x");
        EXPECT_FALSE(config.HasEntry("", "GalaxyGenerator"));
        // Nothing is saved during construction.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "config.ini"));
    }
    folder.Write("config.ini", "ScrWidth=1920\nModWidth=12px\nModName=\n[ModLoader]\nA=0\n");
    const GameConfig fromFile(user, "config.ini", {});
    EXPECT_EQ(fromFile.Int("ScrWidth", -1), 1920);
    // A key the program doesn't check, not a whole number: the caller's fallback.
    EXPECT_EQ(fromFile.Int("ModWidth", -1), -1);
    // Present with an empty value.
    EXPECT_TRUE(fromFile.HasEntry("", "ModName"));
    EXPECT_EQ(fromFile.String("ModName", "x"), "");
    EXPECT_EQ(fromFile.Int("ModLoader", "A", -1), 0);

    const GameConfig overridden(user, "config.ini", {{"ScrWidth", "800"}, {"NewKey", "x"}});
    EXPECT_EQ(overridden.Int("ScrWidth", -1), 800);
    EXPECT_EQ(overridden.String("NewKey", ""), "x");
    // Overrides go to the unnamed section, so no named section gains the key.
    EXPECT_FALSE(overridden.HasEntry("ModLoader", "ScrWidth"));
}

TEST_F(GameConfigTest, OverridesAreNotWrittenWhenTheSettingsAreSaved) {
    folder.Write("config.ini", "ScrWidth=1920\n");
    GameConfig config(user, "config.ini", {{"ScrWidth", "800"}, {"DisableSound", "1"}});
    // A value set by the program is saved, unlike an override.
    config.SetInt("EnableGPUJobs", 0);
    ASSERT_TRUE(config.Save());
    const GameConfig next(user, "config.ini", {});
    EXPECT_EQ(next.Int("ScrWidth", -1), 1920);
    // The override was 1, yet the default 0 is what reaches the file.
    EXPECT_EQ(next.Int("DisableSound", -1), 0);
    EXPECT_EQ(next.Int("EnableGPUJobs", -1), 0);
    const std::string text = folder.Read("config.ini");
    EXPECT_NE(text.find("ScrWidth=1920\n"), std::string::npos);
    EXPECT_NE(text.find("DisableSound=0\n"), std::string::npos);
    // The file never held this key, so saving writes defaults out too.
    EXPECT_NE(text.find("LogVerbose=1\n"), std::string::npos);
}
