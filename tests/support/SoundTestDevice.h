#pragma once

// The real SDL audio device on the "dummy" driver, kept paused, so that a
// test drives the mixer buffer by buffer itself: exact, without sleeps.
// Clips come from real Ogg files decoded by the loader, or are records of
// one sample value made here: silent ones for tests that only look at which
// sound plays.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "StepDeadline.h"
#include "sound/Clip.h"
#include "sound/DecodeClip.h"
#include "sound/Sound.h"

namespace SoundTest {

// SDL's audio thread asks for real-time priority, through D-Bus where the
// process may not raise it itself; libdbus keeps that connection's memory
// until exit. A test program that opens the device returns this from its
// __lsan_default_suppressions.
inline const char* leakSuppressions = "leak:libdbus-1.so\n";
// ... and this from its __lsan_default_options, which keeps the note of
// what was suppressed off standard error.
inline const char* leakOptions = "print_suppressions=0";

// Opens the device (paused) and empties the clip map.
inline void OpenDevice() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(Sound::Init(true, nullptr));
    ASSERT_NE(Sound::GetDeviceId(), 0u);
    Sound::ClearClips();
    Sound::SetMasterVolume(1.0f);
    Sound::SetSfxVolume(1.0f);
}

// Stops every voice, closes the device and frees the clips.
inline void CloseDevice() {
    Sound::Uninit();
    Sound::SetMasterVolume(1.0f);
    Sound::SetSfxVolume(1.0f);
}

// Mixes one buffer of frames as SDL's audio thread would: under the lock.
inline std::vector<int16_t> MixBuffer(int frames = 4096) {
    std::vector<int16_t> out(size_t(frames) * 2);
    const uint32_t device = Sound::GetDeviceId();
    if (device)
        SDL_LockAudioDevice(device);
    Sound::AudioCallback(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
    if (device)
        SDL_UnlockAudioDevice(device);
    return out;
}

// Mixes count buffers into one run of samples, on the main thread.
inline std::vector<int16_t> MixBuffers(int count) {
    std::vector<int16_t> all;
    for (int i = 0; i < count; ++i) {
        // A stream that never ends would keep the mixer looping.
        const StepDeadline deadline("mixing one buffer");
        const std::vector<int16_t> buffer = MixBuffer();
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    return all;
}

// Adds a clip holding one sample value throughout under name; answers it.
inline const Sound::Clip* AddLevelClip(const std::string& name, int16_t level, uint32_t frames = 44100,
                                       uint32_t channels = 1, uint32_t upsample = 1, bool isMusic = false) {
    Sound::ClipMap clips;
    Sound::Clip& clip = clips[name];
    clip.sampleCount = frames * channels;
    clip.channels = channels;
    clip.upsample = upsample;
    clip.samples = std::make_unique<int16_t[]>(clip.sampleCount);
    std::fill(clip.samples.get(), clip.samples.get() + clip.sampleCount, level);
    clip.path = name + ".ogg";
    clip.isMusic = isMusic;
    Sound::MergeClips(clips);
    return Sound::FindClip(name.c_str());
}

// Adds a clip of silence under name; answers it.
inline const Sound::Clip* AddSilentClip(const std::string& name, uint32_t frames = 44100,
                                        uint32_t channels = 1, uint32_t upsample = 1, bool isMusic = false) {
    return AddLevelClip(name, 0, frames, channels, upsample, isMusic);
}

// Decodes a file of the game data with the loader and adds it under key.
inline const Sound::Clip* AddFileClip(const std::string& path, const std::string& key, bool isMusic = false) {
    auto [name, clip] = Sound::DecodeClip(path.substr(path.rfind('/') + 1), path, isMusic);
    Sound::ClipMap clips;
    clips.emplace(key, std::move(clip));
    Sound::MergeClips(clips);
    return Sound::FindClip(key.c_str());
}

} // namespace SoundTest
