// Opening the sound on ALSA, as SDL does when no sound server runs: on a
// machine without a sound card ALSA reports its failures, which must reach
// the log only, never standard error (a clean start writes nothing there).

#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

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
