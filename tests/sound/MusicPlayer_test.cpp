// The music player on the paused dummy device: cross-fades, the end of a
// track, volume and the enabled switch.

#include "SoundFixture.h"
#include "core/Log.h"
#include "sound/MusicPlayer.h"
#include "sound/Voices.h"

namespace {

// Drives the player with silent clips, so the tests read voice state, song names and signal counts
// instead of sound. Time passes only when a test mixes a buffer of 4096 frames, which moves fades
// and playback on. The end of a track reaches m_finishedCount through Update, so a test mixes
// first and updates afterwards.
class SoundMusicPlayer : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        SoundTest::AddSilentClip("music/a", 4 * 44100, 2, 1, true);
        SoundTest::AddSilentClip("music/short", 5000, 1, 1, true);
        m_finished = sigc::connection(m_player.onSongFinished.connect([this] { ++m_finishedCount; }));
    }

    Sound::MusicPlayer m_player;
    int m_finishedCount = 0;
    // Declared after m_player, so it is destroyed before the player whose signal it is connected
    // to.
    ScopedConnection m_finished;
};

TEST_F(SoundMusicPlayer, CrossFadesOnTheTwoMusicVoices) {
    m_player.Play("music/a", true, 0.0f);
    // Either music voice may be taken first, so the one holding a clip is looked up. The
    // references name fixed slots and can still be read once a voice is free.
    const Sound::Voice& first =
        Sound::Output().voices[0].clip ? Sound::Output().voices[0] : Sound::Output().voices[1];
    EXPECT_FLOAT_EQ(first.volume[0], 0.8f);
    m_player.Play("music/a", false, 1.0f);
    const Sound::Voice& second =
        &first == &Sound::Output().voices[0] ? Sound::Output().voices[1] : Sound::Output().voices[0];
    EXPECT_EQ(first.op, uint32_t(Sound::OpStopAtTarget));
    EXPECT_EQ(second.volume[0], 0.0f);
    // 0.8 at one per second: 35280 frames, 8.6 buffers; the fade-in mirrors it.
    for (int buffer = 1; buffer <= 8; ++buffer) {
        SoundTest::MixBuffer();
        const float moved = float(buffer * 4096) / 44100.0f;
        EXPECT_NEAR(first.volume[0], 0.8f - moved, 1e-3f);
        EXPECT_NEAR(second.volume[1], moved, 1e-3f);
        EXPECT_TRUE(m_player.IsPlaying());
    }
    // The ninth buffer ends at frame 36864, past the 35280 the fade needs, so both volumes must
    // stop exactly on their targets.
    SoundTest::MixBuffer();
    EXPECT_EQ(first.volume[0], 0.0f);
    EXPECT_FLOAT_EQ(second.volume[0], 0.8f);
    // A voice that reached its target keeps its slot until a later mix, hence one more buffer
    // before the clip is expected gone.
    SoundTest::MixBuffer();
    EXPECT_EQ(first.clip, nullptr);
    EXPECT_NE(second.clip, nullptr);
    EXPECT_TRUE(m_player.IsPlaying());
    EXPECT_EQ(m_player.GetCurrentSongName(), "music/a");
}

TEST_F(SoundMusicPlayer, ReportsTheEndOfATrackOnce) {
    m_player.Play("music/short", false, 0.0f);
    m_player.Update();
    EXPECT_EQ(m_finishedCount, 0);
    SoundTest::MixBuffers(2); // 5000 frames
    m_player.Update();
    // The second call finds the same ended track and must not count it again.
    m_player.Update();
    EXPECT_EQ(m_finishedCount, 1);
    EXPECT_FALSE(m_player.IsPlaying());

    // A name that is not a clip counts as started and ends at once.
    m_player.Play("music/none");
    EXPECT_EQ(m_player.GetCurrentSongName(), "music/none");
    m_player.Update();
    EXPECT_EQ(m_finishedCount, 2);
}

TEST_F(SoundMusicPlayer, VolumeIsClampedAndTakenAtOnce) {
    m_player.Play("music/a", true, 1.0f);
    // No buffer is mixed after Play, so the fade-in has not moved: a voice volume of 1 can come
    // only from this call.
    m_player.SetVolume(1.5f);
    EXPECT_EQ(m_player.GetVolume(), 1.0f);
    const Sound::Voice* voice =
        Sound::FindVoice(Sound::Output().voices[0].clip ? Sound::Output().voices[0].eventId
                                                        : Sound::Output().voices[1].eventId);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->volume[0], 1.0f);
    EXPECT_EQ(voice->targetVolume[1], 1.0f);
    m_player.SetVolume(-2.0f);
    EXPECT_EQ(m_player.GetVolume(), 0.0f);
    // NaN compares false with both bounds, so a plain clamp would pass it through.
    m_player.SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_player.GetVolume(), 0.0f);
}

TEST_F(SoundMusicPlayer, DisabledPlaysNothingAndSwitchingOffStops) {
    m_player.Play("music/a", true, 0.0f);
    m_player.SetEnabled(false);
    EXPECT_FALSE(m_player.IsPlaying());
    m_player.Play("music/short");
    // The refused Play leaves the earlier name in place, and being switched off does not count as
    // a finished song.
    EXPECT_EQ(m_player.GetCurrentSongName(), "music/a");
    EXPECT_FALSE(m_player.IsPlaying());
    m_player.Update();
    EXPECT_EQ(m_finishedCount, 0);
    m_player.SetEnabled(true);
    m_player.Play("music/short");
    EXPECT_TRUE(m_player.IsPlaying());
    EXPECT_EQ(m_player.GetSongList(), (std::vector<std::string>{"music/a", "music/short"}));
}

TEST_F(SoundMusicPlayer, FadeOutEndsTheLoop) {
    m_player.Play("music/a", true, 0.0f);
    // 0.8 at 35.28 per second takes 1000 frames, so the first buffer reaches silence and the
    // second frees the voice.
    m_player.FadeOut(44.1f * 0.8f);
    SoundTest::MixBuffer();
    EXPECT_TRUE(m_player.IsPlaying());
    SoundTest::MixBuffer();
    EXPECT_FALSE(m_player.IsPlaying());
}

} // namespace
