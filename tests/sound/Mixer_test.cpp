// The mixer driven buffer by buffer on the paused dummy device: decoded
// clips against an independent decode, voices, ramps, fades and refusals.

#include <cfloat>
#include <cmath>
#include <limits>

#include "SoundFixture.h"
#include "sound/Voices.h"

extern "C" const char* __lsan_default_suppressions() {
    return SoundTest::leakSuppressions;
}
extern "C" const char* __lsan_default_options() {
    return SoundTest::leakOptions;
}

namespace {

using SoundMixer = SoundFixture;

// One output sample as the mixer defines it under its limiter's ceiling: the
// sum of gain x sample, times the master volume, truncated.
int16_t Expected(float gain, int16_t sample, float master = 1.0f) {
    return int16_t(gain * float(sample) * master);
}

TEST_F(SoundMixer, MixEqualsTheFileTimesTheGains) {
    const struct {
        const char* file;
        uint32_t channels, upsample;
    } cases[] = {
        {"tone44m_4s.ogg", 1, 1},
        {"tone44s_4s.ogg", 2, 1},
        {"tone22m_4s.ogg", 1, 2},
        {"tone22s_4s.ogg", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SoundTest::AddFileClip(std::string("data/") + c.file, c.file);
        const std::vector<int16_t> file = DecodeIndependently(std::string("data/") + c.file);
        Sound::SetSfxVolume(0.5f);
        ASSERT_NE(Sound::PlaySfx(c.file, 0.8f, 0.5f, 0), 0u);
        const std::vector<int16_t> out = SoundTest::MixBuffers(3);
        for (size_t frame = 0; frame < out.size() / 2; ++frame) {
            const size_t source = frame / c.upsample * c.channels;
            ASSERT_EQ(out[2 * frame], Expected(0.4f, file[source])) << frame;
            ASSERT_EQ(out[2 * frame + 1], Expected(0.25f, file[source + c.channels - 1])) << frame;
        }
        Sound::StopAllEvents();
    }
}

TEST_F(SoundMixer, HalfRateClipFillsTwiceTheFramesThenEnds) {
    SoundTest::AddFileClip("data/tone22m_4s.ogg", "t22");
    const std::vector<int16_t> file = DecodeIndependently("data/tone22m_4s.ogg");
    Sound::Handle sound(Sound::PlaySfx("t22", 1.0f, 1.0f, 0));
    // 4 s at 22050 Hz fill 4 x 44100 = 176400 output frames: 43 whole
    // buffers and 272 frames of the 44th.
    std::vector<int16_t> out = SoundTest::MixBuffers(43);
    EXPECT_TRUE(sound.IsPlaying());
    const std::vector<int16_t> last = SoundTest::MixBuffer();
    EXPECT_FALSE(sound.IsPlaying());
    out.insert(out.end(), last.begin(), last.end());
    for (size_t frame = 0; frame < out.size() / 2; ++frame) {
        const int16_t expected = frame < 176400 ? file[frame / 2] : 0;
        ASSERT_EQ(out[2 * frame], expected) << frame;
    }
}

TEST_F(SoundMixer, LoopsWithoutAGap) {
    SoundTest::AddFileClip("data/tone44m_4s.ogg", "t44");
    const std::vector<int16_t> file = DecodeIndependently("data/tone44m_4s.ogg");
    Sound::Handle sound(Sound::PlaySfx("t44", 1.0f, 1.0f, Sound::OpRepeat));
    const std::vector<int16_t> out = SoundTest::MixBuffers(45);
    EXPECT_TRUE(sound.IsPlaying());
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
        ASSERT_EQ(out[2 * frame], file[frame % 176400]) << frame;
}

TEST_F(SoundMixer, EffectVoicesAreEvictedByPositionAndMusicKeepsItsVoices) {
    SoundTest::AddSilentClip("long", 441000);
    SoundTest::AddSilentClip("song", 441000, 1, 1, true);
    Sound::Handle music[2];
    music[0].PlayMusicTrack("song", 1.0f, 0.0f, 0, nullptr);
    music[1].PlayMusicTrack("song", 1.0f, 0.0f, 0, nullptr);

    // None has played yet: the new effect takes voice 2, the first one.
    std::vector<Sound::Handle> effects;
    for (int i = 0; i < 8; ++i)
        effects.emplace_back(Sound::PlaySfx("long", 1.0f, 1.0f, 0));
    Sound::Handle newcomer(Sound::PlaySfx("long", 1.0f, 1.0f, 0));
    EXPECT_FALSE(effects[0].IsPlaying());
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(effects[i].IsPlaying());
    EXPECT_TRUE(music[0].IsPlaying() && music[1].IsPlaying());

    // The one that played most goes, whatever is left of it.
    SoundTest::MixBuffer();
    effects[0] = newcomer;
    for (int i = 1; i < 8; ++i) {
        effects[i].Stop();
        effects[i] = Sound::Handle(Sound::PlaySfx("long", 1.0f, 1.0f, 0));
    }
    Sound::PlaySfx("long", 1.0f, 1.0f, 0);
    EXPECT_FALSE(effects[0].IsPlaying());
    EXPECT_TRUE(effects[1].IsPlaying());

    Sound::StopAllEventsExceptMusic();
    EXPECT_TRUE(music[0].IsPlaying() && music[1].IsPlaying());
    EXPECT_FALSE(effects[1].IsPlaying());
    Sound::StopAllEvents();
    EXPECT_FALSE(music[0].IsPlaying() || music[1].IsPlaying());
}

TEST_F(SoundMixer, EventIdsCountUpOneBySoundAndSkipZero) {
    SoundTest::AddSilentClip("beep");
    SoundTest::AddSilentClip("song", 44100, 1, 1, true);
    EXPECT_EQ(Sound::PlaySfx("no such sound", 1.0f, 1.0f, 0), 0u);
    const uint32_t first = Sound::PlaySfx("beep", 1.0f, 1.0f, 0);
    EXPECT_EQ(Sound::PlaySfx("no such sound", 1.0f, 1.0f, 0), 0u);
    Sound::Handle music;
    music.PlayMusicTrack("song", 1.0f, 0.0f, 0, nullptr);
    EXPECT_EQ(music.GetId(), first + 1);
    EXPECT_EQ(Sound::PlaySfx("beep", 1.0f, 1.0f, 0), first + 2);

    Sound::Output().nextEventId = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(Sound::PlaySfx("beep", 1.0f, 1.0f, 0), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(Sound::PlaySfx("beep", 1.0f, 1.0f, 0), 1u);
    EXPECT_FALSE(Sound::Handle(0).IsPlaying());
    EXPECT_FALSE(Sound::Handle(0).Stop());
}

TEST_F(SoundMixer, RampsFadesAndStopsAtTheTarget) {
    SoundTest::AddFileClip("data/tone44m_4s.ogg", "t44");
    const std::vector<int16_t> file = DecodeIndependently("data/tone44m_4s.ogg");

    // A set volume without a ramp stays put, even with a different target.
    Sound::Handle still(Sound::PlaySfx("t44", 0.5f, 0.5f, 0));
    ASSERT_TRUE(still.SetVolume(0.25f, 0.25f));
    std::vector<int16_t> out = SoundTest::MixBuffer();
    EXPECT_EQ(out[2 * 4000], Expected(0.25f, file[4000]));
    still.Stop();

    // Fading out at 44.1 per second takes 0.001 per frame: silent after 1000
    // frames; the next buffer finds both gains at 0 and stops the voice.
    Sound::Handle fading(Sound::PlaySfx("t44", 1.0f, 1.0f, Sound::OpRepeat));
    ASSERT_TRUE(fading.FadeOut(44.1f, Sound::OpRepeat));
    EXPECT_EQ(Sound::FindVoice(fading.GetId())->op, uint32_t(Sound::OpRepeat | Sound::OpStopAtTarget));
    out = SoundTest::MixBuffer();
    for (int frame : {0, 499, 998}) {
        const float gain = 1.0f - 0.001f * float(frame + 1);
        EXPECT_NEAR(out[2 * frame], gain * file[frame], 4.0) << frame;
    }
    EXPECT_EQ(out[2 * 1200], 0);
    EXPECT_TRUE(fading.IsPlaying());
    SoundTest::MixBuffer();
    EXPECT_FALSE(fading.IsPlaying());

    // Already at its target: stopped at the next buffer, never heard.
    Sound::Handle unheard(Sound::PlaySfx("t44", 0.0f, 0.0f, Sound::OpStopAtTarget));
    out = SoundTest::MixBuffer();
    EXPECT_FALSE(unheard.IsPlaying());
    EXPECT_EQ(Sound::FindVoice(unheard.GetId()), nullptr);
}

TEST_F(SoundMixer, LoudMixIsLimitedUnderFullScaleNotWrapped) {
    SoundTest::AddFileClip("data/tone44m_4s.ogg", "t44");
    ASSERT_TRUE(Sound::SetMasterVolume(10.0f));
    Sound::PlaySfx("t44", 1.0f, 1.0f, 0);
    std::vector<int16_t> out = SoundTest::MixBuffer();
    // The ceiling, -1 dBFS: 32768 x 10^(-1/20).
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 29204, 1);
    EXPECT_NEAR(*std::min_element(out.begin(), out.end()), -29204, 1);

    // Once every sound is stopped, the next starts at its own level.
    Sound::StopAllEvents();
    ASSERT_TRUE(Sound::SetMasterVolume(1.0f));
    Sound::PlaySfx("t44", 0.5f, 0.5f, 0);
    out = SoundTest::MixBuffer();
    const std::vector<int16_t> file = DecodeIndependently("data/tone44m_4s.ogg");
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
        ASSERT_EQ(out[2 * frame], Expected(0.5f, file[frame])) << frame;
}

// Gains far past anything audible on every effect voice, given when the
// sound starts, through the effects volume (a hand-edited settings file),
// set later or ramped to: four voices of +20000 and four of -10000 sum to a
// positive mix whatever the gain, which the limiter holds at the ceiling. A
// sum overflowing to infinities of both signs would make it NaN instead.
TEST_F(SoundMixer, HugeGainsOnEveryVoiceMixUnderFullScale) {
    SoundTest::AddLevelClip("high", 20000);
    SoundTest::AddLevelClip("low", -10000);
    enum class Given { AtStart, SetLater, Ramped };
    const struct {
        float gain, effects;
        Given given;
    } cases[] = {
        {1e35f, 1.0f, Given::AtStart},  {FLT_MAX, 1.0f, Given::AtStart},  {1.0f, 1e35f, Given::AtStart},
        {1e20f, 1e20f, Given::AtStart}, {FLT_MAX, 1.0f, Given::SetLater}, {FLT_MAX, 1.0f, Given::Ramped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gain << " x " << c.effects << " given " << int(c.given));
        ASSERT_TRUE(Sound::SetSfxVolume(c.effects));
        for (const char* name : {"high", "low", "high", "low", "high", "low", "high", "low"}) {
            const float start = c.given == Given::AtStart ? c.gain : 1.0f;
            Sound::Handle sound(Sound::PlaySfx(name, start, start, 0));
            ASSERT_TRUE(sound.IsPlaying());
            if (c.given == Given::SetLater) {
                ASSERT_TRUE(sound.SetVolume(c.gain, c.gain));
            } else if (c.given == Given::Ramped) {
                ASSERT_TRUE(sound.RampVolume(c.gain, c.gain, FLT_MAX, FLT_MAX));
            }
        }
        const std::vector<int16_t> out = SoundTest::MixBuffer();
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 29204, 1) << i;
        Sound::StopAllEvents();
    }
}

TEST_F(SoundMixer, RefusesGainsAndRatesThatAreNotFiniteOrNegative) {
    SoundTest::AddSilentClip("beep");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {-3.0f, nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Sound::SetMasterVolume(bad));
        EXPECT_FALSE(Sound::SetSfxVolume(bad));
        EXPECT_EQ(Sound::GetMasterVolume(), 1.0f);
        EXPECT_EQ(Sound::GetSfxVolume(), 1.0f);
        EXPECT_EQ(Sound::PlaySfx("beep", bad, 1.0f, 0), 0u);
        Sound::Handle sound(Sound::PlaySfx("beep", 1.0f, 1.0f, 0));
        EXPECT_FALSE(sound.SetVolume(1.0f, bad));
        EXPECT_FALSE(sound.RampVolume(bad, 1.0f, 1.0f, 1.0f));
        EXPECT_FALSE(sound.RampVolume(1.0f, 1.0f, 1.0f, bad));
        EXPECT_FALSE(sound.FadeOut(bad));
        EXPECT_EQ(Sound::PlaySfxAtOffset(vector3d(0.0, 0.0, -100.0), "beep", bad), 0u);
        const Sound::Voice* voice = Sound::FindVoice(sound.GetId());
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->volume[1], 1.0f);
        EXPECT_EQ(voice->rampRate[0], 0.0f);
        sound.Stop();
    }
    EXPECT_TRUE(Sound::SetMasterVolume(10.0f));
}

TEST(SoundWithoutDevice, EveryCallIsSafe) {
    Sound::Uninit();
    ASSERT_EQ(Sound::GetDeviceId(), 0u);
    SoundTest::AddSilentClip("beep");
    Sound::Handle sound(Sound::PlaySfx("beep", 1.0f, 1.0f, Sound::OpRepeat));
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(sound.SetVolume(0.5f, 0.5f));
    EXPECT_TRUE(sound.FadeOut(1.0f));
    Sound::SetPaused(true);
    Sound::SetPaused(false);
    EXPECT_NE(Sound::PlaySfxAtOffset(vector3d(10.0, 0.0, 0.0), "beep", 1.0f), 0u);
    Sound::StopAllEventsExceptMusic();
    EXPECT_FALSE(sound.IsPlaying());
    Sound::Uninit();
    EXPECT_EQ(Sound::FindClip("beep"), nullptr);
}

} // namespace
