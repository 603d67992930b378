// The device and the global controls of the output.

#include <SDL.h>

#include "core/Log.h"
#include "sound/AlsaMessages.h"
#include "sound/LoadSoundJob.h"
#include "sound/Recording.h"
#include "sound/Sound.h"
#include "sound/Voices.h"

namespace Sound {

namespace {

// Frees the voices from first to the last under a single lock, so the callback mixes either before
// the whole stop or after it, never halfway through.
void StopVoices(int first) {
    VoiceLock lock;
    for (int i = first; i < voiceCount; ++i)
        ReleaseVoice(Output().voices[i]);
}

} // namespace

bool Init(bool openDevice, JobSet* loaderJobs) {
    OutputState& out = Output();
    if (out.device) {
        StopAllEvents();
        return true;
    }
    // Without a device (a recording) SDL's audio is not needed.
    if (openDevice) {
        RouteAlsaMessagesToLog();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            Log::InfoPrintf("Could not initialize SDL Audio: %s.\n", SDL_GetError());
            return false;
        }
    }
    // Queued before the device is opened, so loading is still under way when opening it fails; a
    // failed SDL_InitSubSystem has already returned and queues nothing.
    if (loaderJobs)
        QueueLoadJobs(*loaderJobs);
    if (openDevice) {
        SDL_AudioSpec wanted{};
        wanted.freq = outputRate;
        wanted.format = AUDIO_S16LSB;
        wanted.channels = 2;
        wanted.samples = bufferFrames;
        wanted.callback = AudioCallback;
        // A null name asks for the default device, and 0 allowed changes make SDL convert to
        // whatever the hardware wants, so the callback can count on exactly the wanted format.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device == 0) {
            Log::InfoPrintf("Could not open audio device: %s\n", SDL_GetError());
            return false;
        }
        out.device = device;
        // out.device must be set first: VoiceLock takes its lock from there. This clears voices
        // started while silent, which would otherwise all begin to sound once the device runs.
        StopAllEvents();
    }
    return true;
}

void Uninit() {
    OutputState& out = Output();
    StopAllEvents();
    StopRecording();
    if (out.device) {
        // SDL waits here for a running callback to finish. No VoiceLock may be alive across this
        // call, as its destructor would unlock a closed device.
        SDL_CloseAudioDevice(out.device);
        out.device = 0;
    }
    // No voice plays and no callback runs any more: the clips can go.
    ClearClips();
}

uint32_t GetDeviceId() {
    return Output().device;
}

void SetPaused(bool paused) {
    const uint32_t device = Output().device;
    if (!device) {
        PauseRecording(paused);
        return;
    }
    const bool isPaused = SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PAUSED;
    if (isPaused != paused)
        SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

float GetMasterVolume() {
    return Output().masterVolume.load(std::memory_order_relaxed);
}

bool SetMasterVolume(float volume) {
    if (!IsValidGain(volume))
        return false;
    Output().masterVolume.store(volume, std::memory_order_relaxed);
    return true;
}

float GetSfxVolume() {
    return Output().sfxVolume.load(std::memory_order_relaxed);
}

bool SetSfxVolume(float volume) {
    if (!IsValidGain(volume))
        return false;
    Output().sfxVolume.store(volume, std::memory_order_relaxed);
    return true;
}

void StopAllEvents() {
    StopVoices(0);
    // Nothing plays: the next sound starts at its own level.
    VoiceLock lock;
    Output().limiter = Limiter();
}

void StopAllEventsExceptMusic() {
    StopVoices(firstEffectVoice);
}

} // namespace Sound
