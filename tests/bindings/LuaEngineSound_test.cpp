// The sound functions of the module "Engine" acting on the real (dummy)
// audio device, the effects volume and the music player.

#include "../support/SoundTestDevice.h"
#include "EngineTest.h"
#include "sound/MusicPlayer.h"

namespace {

class EngineSoundTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SoundTest::OpenDevice();
        SoundTest::AddSilentClip("music/core/long", 8 * 44100, 2, 1, true);
        Cv::musicPlayer.SetEnabled(true);
    }
    // The music player is a global that outlives the test, so it is stopped while the device is
    // still open, then left enabled at volume 0.8 whatever the test did to it.
    void TearDown() override {
        Cv::musicPlayer.Stop();
        Cv::musicPlayer.SetEnabled(true);
        Cv::musicPlayer.SetVolume(0.8f);
        SoundTest::CloseDevice();
        EngineTest::TearDown();
    }
    // Asks SDL itself instead of Sound, so the tests see the state of the device. A stopped device
    // has another status and does not count as paused.
    static bool Paused() { return SDL_GetAudioDeviceStatus(Sound::GetDeviceId()) == SDL_AUDIO_PAUSED; }
};

TEST_F(EngineSoundTest, MasterVolumeAndMutePauseTheDevice) {
    ASSERT_EQ(Run("Engine.SetMasterVolume(0.5)"), "");
    EXPECT_EQ(Sound::GetMasterVolume(), 0.5f);
    EXPECT_FALSE(Paused());
    ASSERT_EQ(Run("Engine.SetMasterMuted(true)"), "");
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Sound::GetMasterVolume(), 0.5f);
    EXPECT_EQ(Stored("MasterMuted"), "1");
    // Mute and volume can each hold the device paused: the volume drops to 0 while still muted, so
    // lifting the mute alone must not start it.
    ASSERT_EQ(Run("Engine.SetMasterVolume(0) Engine.SetMasterMuted(false)"), "");
    EXPECT_TRUE(Paused()); // a volume of 0 keeps it paused
    EXPECT_EQ(Stored("MasterVolume"), "0");
    // 2 is above the range and ends up as 1.
    ASSERT_EQ(Run("Engine.SetMasterVolume(2)"), "");
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Sound::GetMasterVolume(), 1.0f);
    Sound::SetPaused(true);
}

// Muting takes the volume in use to 0 but leaves the setting at 0.25, which is what unmuting
// brings back.
TEST_F(EngineSoundTest, EffectsMuteKeepsTheStoredVolume) {
    ASSERT_EQ(Run("Engine.SetEffectsVolume(0.25)"), "");
    EXPECT_EQ(Sound::GetSfxVolume(), 0.25f);
    ASSERT_EQ(Run("Engine.SetEffectsMuted(true)"), "");
    EXPECT_EQ(Sound::GetSfxVolume(), 0.0f);
    EXPECT_EQ(Stored("SfxVolume"), "0.25");
    ASSERT_EQ(Run("Engine.SetEffectsMuted(false)"), "");
    EXPECT_EQ(Sound::GetSfxVolume(), 0.25f);
}

// A volume of 0 disables the player as well as stopping it. Raising it to 0.5 enables the player
// again; muting disables it while 0.5 stays stored.
TEST_F(EngineSoundTest, MusicVolumeZeroStopsTheMusicUntilRaised) {
    Cv::musicPlayer.Play("music/core/long", true, 0.0f);
    ASSERT_EQ(Run("Engine.SetMusicVolume(0)"), "");
    EXPECT_FALSE(Cv::musicPlayer.IsPlaying());
    EXPECT_FALSE(Cv::musicPlayer.IsEnabled());
    ASSERT_EQ(Run("Engine.SetMusicVolume(0.5)"), "");
    EXPECT_TRUE(Cv::musicPlayer.IsEnabled());
    EXPECT_EQ(Cv::musicPlayer.GetVolume(), 0.5f);
    ASSERT_EQ(Run("Engine.SetMusicMuted(true)"), "");
    EXPECT_FALSE(Cv::musicPlayer.IsEnabled());
    EXPECT_EQ(Stored("MusicVolume"), "0.5");
}

TEST_F(EngineSoundTest, VolumesThatAreNotNumbersAreRefused) {
    ASSERT_EQ(Run("Engine.SetMasterVolume(0.4)"), "");
    // In Lua 0/0 is NaN, for which every range comparison is false, so it needs a check of its
    // own.
    for (const char* script : {"Engine.SetMasterVolume(0/0)", "Engine.SetEffectsVolume(0/0)",
                               "Engine.SetMusicVolume(-(0/0))", "Engine.SetMasterVolume('abc')"})
        EXPECT_NE(Run(script).find("bad argument #1"), std::string::npos) << script;
    EXPECT_EQ(Stored("MasterVolume"), "0.4");
    EXPECT_EQ(Sound::GetMasterVolume(), 0.4f);
    Sound::SetPaused(true);
}

} // namespace
