// Opening the sound on ALSA, as SDL does when no sound server runs: on a
// machine without a sound card ALSA reports its failures, which must reach
// the log only, never standard error (a clean start writes nothing there),
// and only once however often SDL looks for devices again.

#include <cstdlib>
#include <map>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/Log.h"
#include "sound/Sound.h"

TEST(AlsaMessages, OpeningTheDeviceOnAlsaWritesNothingToStandardError) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    testing::internal::CaptureStderr();
    Sound::Init(true, nullptr);
    Sound::Uninit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const std::string written = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(written, "");
}

TEST(AlsaMessages, EachMessageReachesTheLogOnce) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    std::map<std::string, int> seen;
    sigc::connection connection =
        Log::GetLog().listeners.connect([&seen](Time::DateTime, Log::Severity, std::string_view m) {
            if (m.substr(0, 5) == "ALSA:")
                ++seen[std::string(m)];
        });
    for (int round = 0; round < 2; ++round) {
        Sound::Init(true, nullptr);
        Sound::Uninit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    connection.disconnect();
    unsetenv("SDL_AUDIODRIVER");
    for (const auto& [message, count] : seen)
        EXPECT_EQ(count, 1) << message;
}
