// The scripts' module "Music" over the music player and the real (paused,
// dummy) audio device, with the event a finished song queues.

#include "../support/LuaStateTest.h"
#include "../support/SoundTestDevice.h"
#include "bindings/LuaMusic.h"
#include "core/FileSystem.h"
#include "lua/LuaEvent.h"
#include "sound/MusicPlayer.h"
#include "sound/Voices.h"

// Drives the music player from Lua and checks both what the scripts read back and the state of the
// mixer voices underneath. The fixture opens the sound device, adds silent clips and starts a Lua
// state with the events and the "Music" module; the tests then run short chunks and look at the
// newest voice. Songs advance when a test mixes buffers, and their end reaches scripts through
// Update, which queues an event, and Emit, which delivers it. LeakSanitizer looks up the two hooks
// by their unmangled names, hence extern "C".
extern "C" const char* __lsan_default_suppressions() {
    return SoundTest::leakSuppressions;
}
extern "C" const char* __lsan_default_options() {
    return SoundTest::leakOptions;
}

namespace {

class LuaMusicTest : public LuaStateTest {
protected:
    void SetUp() override {
        // The static's initializer runs a single time per process, however many tests use the
        // fixture; the comma operator gives it a value to hold.
        static const bool once = (FileSystem::Init(), true);
        (void)once;
        SoundTest::OpenDevice();
        SoundTest::AddSilentClip("music/core/long", 8 * 44100, 2, 1, true);
        SoundTest::AddSilentClip("music/core/short", 5000, 1, 1, true);
        SoundTest::AddSilentClip("Click", 100);
        // The player is a global that outlives each test, and PlaysFadesAndStopsSongs leaves it
        // disabled, so both settings are put back here.
        Cv::musicPlayer.SetEnabled(true);
        Cv::musicPlayer.SetVolume(0.8f);
        StartLua();
        LuaEvent::Init();
        LuaMusic::Register(L);
        ASSERT_EQ(Run("Music = require 'Music' Event = require 'Event'"), "");
    }

    // Undoes SetUp backwards: the song stops while the device is still open, and the events go
    // before the Lua state.
    void TearDown() override {
        Cv::musicPlayer.Stop();
        LuaEvent::Uninit();
        StopLua();
        SoundTest::CloseDevice();
    }

    // The voice of the song last started, or null.
    static const Sound::Voice* CurrentVoice() {
        // Two voices can hold clips at once, so the higher eventId wins: of 3 and 4, the voice
        // with 4. A voice without a clip is skipped.
        const Sound::Voice* newest = nullptr;
        for (int i = 0; i < 2; ++i) {
            const Sound::Voice& voice = Sound::Output().voices[i];
            if (voice.clip && (!newest || voice.eventId > newest->eventId))
                newest = &voice;
        }
        return newest;
    }
};

TEST_F(LuaMusicTest, PlaysFadesAndStopsSongs) {
    // "Click" is loaded too but is not listed as a song.
    EXPECT_EQ(Eval("#Music.GetSongList()"), "2");
    EXPECT_EQ(Eval("Music.GetSongList()[1]"), "music/core/long");
    EXPECT_EQ(Eval("Music.IsPlaying()"), "false");

    ASSERT_EQ(Run("Music.Play('music/core/long', true)"), "");
    EXPECT_EQ(Eval("Music.IsPlaying()"), "true");
    EXPECT_EQ(Eval("Music.GetSongName()"), "music/core/long");
    ASSERT_NE(CurrentVoice(), nullptr);
    EXPECT_EQ(CurrentVoice()->volume[0], 0.0f); // fades in at 1 per second
    EXPECT_FLOAT_EQ(CurrentVoice()->rampRate[0], 1.0f / 44100.0f);
    EXPECT_EQ(CurrentVoice()->op, uint32_t(Sound::OpRepeat));

    // Rate 0: at the music volume at once.
    ASSERT_EQ(Run("Music.FadeIn('music/core/long', 0)"), "");
    EXPECT_FLOAT_EQ(CurrentVoice()->volume[1], 0.8f);
    EXPECT_EQ(CurrentVoice()->op, 0u);

    ASSERT_EQ(Run("Music.FadeOut(2)"), "");
    EXPECT_EQ(CurrentVoice()->op, uint32_t(Sound::OpStopAtTarget));
    // The ramp is per sample frame: 2 per second at 44100 Hz.
    EXPECT_FLOAT_EQ(CurrentVoice()->rampRate[0], 2.0f / 44100.0f);
    ASSERT_EQ(Run("Music.Stop()"), "");
    EXPECT_EQ(Eval("Music.IsPlaying()"), "false");

    // An unknown name plays nothing; a disabled player does nothing at all.
    ASSERT_EQ(Run("Music.Play('music/none')"), "");
    EXPECT_EQ(Eval("Music.IsPlaying()"), "false");
    // The name asked for is kept even though no clip was found.
    EXPECT_EQ(Eval("Music.GetSongName()"), "music/none");
    Cv::musicPlayer.SetEnabled(false);
    ASSERT_EQ(Run("Music.Play('music/core/long')"), "");
    EXPECT_EQ(Eval("Music.IsPlaying()"), "false");
    // Still the earlier name: the disabled player did not even record the request.
    EXPECT_EQ(Eval("Music.GetSongName()"), "music/none");
}

TEST_F(LuaMusicTest, WrongArgumentsAreArgumentErrors) {
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"Music.Play()", "bad argument #1 to 'Play' (string expected, got no value)"},
        {"Music.Play({})", "bad argument #1 to 'Play' (string expected, got table)"},
        {"Music.FadeIn('music/core/long')", "bad argument #2 to 'FadeIn' (number expected, got no value)"},
        {"Music.FadeIn('music/core/long', -1)", "bad argument #2 to 'FadeIn' (fade rate must be"},
        {"Music.FadeIn('music/core/long', 0/0)", "bad argument #2 to 'FadeIn' (fade rate must be"},
        {"Music.FadeOut(1/0)", "bad argument #1 to 'FadeOut' (fade rate must be"},
        {"Music.FadeOut(1e300)", "bad argument #1 to 'FadeOut' (fade rate must be"},
        {"Music.FadeOut('x')", "bad argument #1 to 'FadeOut' (number expected, got string)"},
    };
    // Matches part of the message, so the cases may leave out its end. 1e300 is finite as a double
    // but beyond a float's range.
    for (const auto& c : cases)
        EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << c.code << ": " << Run(c.code);
    EXPECT_EQ(Eval("Music.IsPlaying()"), "false");
}

TEST_F(LuaMusicTest, FinishedSongQueuesOneEvent) {
    // Adds the argument count as well, so one event without arguments counts exactly 1.
    ASSERT_EQ(Run("finished = 0 Event.Register('onSongFinished', function(...) "
                  "finished = finished + 1 + select('#', ...) end)"),
              "");
    ASSERT_EQ(Run("Music.FadeIn('music/core/short', 0)"), "");
    // The song is still playing, so this update must queue nothing.
    Cv::musicPlayer.Update();
    LuaEvent::Emit();
    EXPECT_EQ(Eval("finished"), "0");
    SoundTest::MixBuffers(2); // 5000 frames
    Cv::musicPlayer.Update();
    // A second update after the end must not queue the event again.
    Cv::musicPlayer.Update();
    LuaEvent::Emit();
    EXPECT_EQ(Eval("finished"), "1");

    // Registering again (a new Lua state) keeps one connection.
    LuaMusic::Register(L);
    // A song that cannot start counts as finished at the next update. A doubled connection would
    // bring the count from 1 to 3, not 2.
    ASSERT_EQ(Run("Music.Play('music/none')"), "");
    Cv::musicPlayer.Update();
    LuaEvent::Emit();
    EXPECT_EQ(Eval("finished"), "2");
}

} // namespace
