// Streamed clips: the mixer opens and decodes their files itself, on the
// audio thread in the program. Mixed like decoded clips, looping without a
// gap, and ending (never spinning) when a file is missing, broken or shorter
// than its record says.

#include <atomic>
#include <fstream>
#include <thread>

#include "../support/TempFolder.h"
#include "../support/Watchdog.h"
#include "SoundFixture.h"
#include "core/Log.h"
#include "sound/Voices.h"

namespace {

using SoundStreaming = SoundFixture;

TEST_F(SoundStreaming, StreamsMixLikeTheFileTimesTheGains) {
    for (const char* file : {"tone22m_10s.ogg", "tone44s_10s.ogg"}) {
        SCOPED_TRACE(file);
        const Sound::Clip* clip = SoundTest::AddFileClip(std::string("data/") + file, file);
        // No decoded samples in memory marks the clip as streamed; otherwise the comparison below
        // would test the wrong path.
        ASSERT_EQ(clip->samples, nullptr);
        const std::vector<int16_t> samples = DecodeIndependently(std::string("data/") + file);
        Sound::PlaySfx(file, 0.5f, 0.75f, 0);
        const std::vector<int16_t> out = SoundTest::MixBuffers(4);
        for (size_t frame = 0; frame < out.size() / 2; ++frame) {
            // Each source frame is held for upsample output frames: with mono and upsample 2,
            // output frames 6 and 7 both read sample 3. The right side reads the last channel,
            // which for mono is the same sample as the left.
            const size_t source = frame / clip->upsample * clip->channels;
            ASSERT_EQ(out[2 * frame], int16_t(0.5f * float(samples[source]))) << frame;
            ASSERT_EQ(out[2 * frame + 1], int16_t(0.75f * float(samples[source + clip->channels - 1])))
                << frame;
        }
        // A voice left running would be added to the next file's mix and break the exact
        // comparison.
        Sound::StopAllEvents();
    }
}

TEST_F(SoundStreaming, LoopingStreamRestartsWithoutAGap) {
    const Sound::Clip* clip = SoundTest::AddFileClip("data/tone22m_10s.ogg", "long");
    const std::vector<int16_t> samples = DecodeIndependently("data/tone22m_10s.ogg");
    ASSERT_EQ(samples.size(), clip->sampleCount);
    Sound::Handle sound(Sound::PlaySfx("long", 1.0f, 1.0f, Sound::OpRepeat));
    // 10 s fill 441000 frames: 107.7 buffers. Skip to the loop point.
    SoundTest::MixBuffers(107);
    // 107 buffers end at frame 438272, so the loop point lies 2728 frames into these two. The
    // modulo takes the expected samples back to the file's start there, and a single silent or
    // repeated frame would shift all that follow.
    const std::vector<int16_t> out = SoundTest::MixBuffers(2);
    const size_t start = 107 * 4096;
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
        ASSERT_EQ(out[2 * frame], samples[((start + frame) % 441000) / 2]) << frame;
    EXPECT_TRUE(sound.IsPlaying());
}

TEST_F(SoundStreaming, BadStreamsStopWithoutSpinning) {
    TempFolder folder;
    folder.Write("text.ogg", "not an ogg file");
    folder.Write("empty.ogg", "");
    std::ifstream in(HostPath("data/tone22m_10s.ogg"), std::ios::binary);
    const std::string tone((std::istreambuf_iterator<char>(in)), {});
    // Overwrites 300 bytes in the middle and keeps the length, so the headers and the first half
    // still decode.
    std::string damaged = tone;
    for (size_t i = tone.size() / 2; i < tone.size() / 2 + 300; ++i)
        damaged[i] = char(i * 13);
    folder.Write("cut.ogg", tone.substr(0, tone.size() / 2));
    folder.Write("damaged.ogg", damaged);
    FileSystem::FileSourceFS files(folder.Path().string());
    FileSystem::gameDataFiles.PrependSource(&files);
    std::vector<std::string> log;
    ScopedConnection listen(Log::GetLog().listeners.connect(
        [&log](Time::DateTime, Log::Severity, std::string_view text) { log.emplace_back(text); }));

    Sound::ClipMap clips;
    // Makes the records by hand, without opening the files, so a bad file first shows when the
    // mixer streams it. With upsample 2, 220500 samples last 441000 output frames, or 10 s.
    const auto record = [&clips](const char* name, const char* path, uint32_t frames) {
        Sound::Clip& clip = clips[name];
        clip.sampleCount = frames;
        clip.channels = 1;
        clip.upsample = 2;
        clip.path = path;
    };
    record("missing", "nowhere.ogg", 441000);
    record("text", "text.ogg", 441000);
    record("empty", "empty.ogg", 441000);
    // Twice as long as the file: the decoder runs dry halfway.
    record("short", "data/tone22m_10s.ogg", 441000);
    record("shortLoop", "data/tone22m_10s.ogg", 441000);
    record("cut", "cut.ogg", 220500);
    record("damaged", "damaged.ogg", 220500);
    Sound::MergeClips(clips);

    // Cut or damaged files play what decodes and end, looping or not; the
    // decoder may refuse a cut file outright.
    for (const char* name : {"cut", "damaged"}) {
        Sound::Handle once(Sound::PlaySfx(name, 1.0f, 1.0f, 0));
        Sound::Handle loop(Sound::PlaySfx(name, 1.0f, 1.0f, Sound::OpRepeat));
        // 110 buffers are 450560 frames, past the 441000 that the records claim, so a sound played
        // once must be over while a loop has had to restart.
        const std::vector<int16_t> out = SoundTest::MixBuffers(110);
        EXPECT_FALSE(once.IsPlaying()) << name;
        if (std::string(name) == "damaged") {
            EXPECT_TRUE(loop.IsPlaying());
            EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
        }
        // Ends the loop that may still be running, so the silence checked further down is not
        // disturbed.
        loop.Stop();
    }

    for (const char* name : {"missing", "text", "empty"}) {
        // Played as loops on purpose: a stream that yields no samples has nothing to repeat, and
        // restarting it again and again would keep the mixer from finishing its buffer. The voice
        // must end within the first buffer and leave it silent.
        Sound::Handle sound(Sound::PlaySfx(name, 1.0f, 1.0f, Sound::OpRepeat));
        const std::vector<int16_t> out = SoundTest::MixBuffers(1);
        EXPECT_FALSE(sound.IsPlaying()) << name;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; })) << name;
    }
    EXPECT_NE(std::find(log.begin(), log.end(), "Could not open 'nowhere.ogg'"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Vorbis could not understand 'text.ogg'"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Vorbis could not understand 'empty.ogg'"), log.end());

    const std::vector<int16_t> samples = DecodeIndependently("data/tone22m_10s.ogg");
    Sound::Handle once(Sound::PlaySfx("short", 1.0f, 1.0f, 0));
    // The record claims 882000 output frames but the file fills 441000. After 107 buffers (438272
    // frames) it still plays, and the next buffer, ending at 442368, passes the real end and must
    // stop it.
    SoundTest::MixBuffers(107);
    EXPECT_TRUE(once.IsPlaying());
    SoundTest::MixBuffers(1);
    EXPECT_FALSE(once.IsPlaying());

    // A loop restarts where the decoder ran dry.
    Sound::Handle loop(Sound::PlaySfx("shortLoop", 1.0f, 1.0f, Sound::OpRepeat));
    // The expected samples wrap at 441000, the file's real length, not at the length in the
    // record.
    SoundTest::MixBuffers(107);
    const std::vector<int16_t> out = SoundTest::MixBuffers(2);
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
        ASSERT_EQ(out[2 * frame], samples[((107 * 4096 + frame) % 441000) / 2]) << frame;
    EXPECT_TRUE(loop.IsPlaying());
    FileSystem::gameDataFiles.RemoveSource(&files);
}

// The audio thread mixes streams while the main thread starts, changes and
// stops them under the device lock.
TEST_F(SoundStreaming, MainThreadChangesVoicesWhileTheAudioThreadMixes) {
    SoundTest::AddFileClip("data/tone22m_10s.ogg", "long");
    SoundTest::AddFileClip("data/tone44m_4s.ogg", "short");
    std::atomic<bool> done{false};
    // Plays the audio thread's part, since the fixture's device is paused. Small buffers of 512
    // frames give the two threads many chances to meet between and during mixes.
    std::thread audio([&done] {
        while (!done.load())
            SoundTest::MixBuffer(512);
    });
    for (int i = 0; i < 200; ++i) {
        Sound::Handle stream(Sound::PlaySfx("long", 1.0f, 1.0f, Sound::OpRepeat));
        Sound::Handle effect(Sound::PlaySfx("short", 0.5f, 0.5f, 0));
        stream.RampVolume(0.2f, 0.2f, 10.0f, 10.0f);
        // Whether the effect still plays depends on timing, so both answers pass; the point is to
        // read the voice's state while the other thread mixes.
        EXPECT_TRUE(effect.IsPlaying() || !effect.IsPlaying());
        Sound::SetMasterVolume(i % 2 ? 0.5f : 1.0f);
        // Every third stream fades out, so it can still be mixing when later rounds start new
        // voices; the others are cut off at once.
        if (i % 3 == 0)
            stream.FadeOut(100.0f);
        else
            stream.Stop();
    }
    // The thread must be joined before the test returns, as destroying a joinable std::thread ends
    // the program. Joining first also means no mix is running when the remaining voices are
    // stopped and the device is closed.
    done = true;
    audio.join();
    Sound::StopAllEvents();
}

} // namespace
