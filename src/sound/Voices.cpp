/*
 * Keeps the one OutputState and manages its voices: FillVoice starts a sound under a fresh event
 * id, FindVoice looks it up by that id and ReleaseVoice ends it. Callers hold a VoiceLock around
 * all three.
 */
#include "sound/Voices.h"

#include <cmath>

#include <SDL.h>

namespace Sound {

OutputState& Output() {
    static OutputState state;
    return state;
}

// Keeps the device id it locked, so the destructor unlocks that same device even if
// Output().device changes meanwhile; id 0 locks nothing.
VoiceLock::VoiceLock() : m_device(Output().device) {
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

VoiceLock::~VoiceLock() {
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}

Voice* FindVoice(uint32_t eventId) {
    if (eventId == 0)
        return nullptr;
    for (Voice& voice : Output().voices)
        if (voice.clip && voice.eventId == eventId)
            return &voice;
    return nullptr;
}

void ReleaseVoice(Voice& voice) {
    voice.stream.reset();
    voice.clip = nullptr;
}

uint32_t FillVoice(Voice& voice, const Clip* clip, float left, float right, uint32_t op) {
    OutputState& out = Output();
    ReleaseVoice(voice);
    voice.clip = clip;
    voice.position = 0;
    voice.volume[0] = voice.targetVolume[0] = VoiceGain(left);
    voice.volume[1] = voice.targetVolume[1] = VoiceGain(right);
    voice.op = op;
    voice.rampRate[0] = voice.rampRate[1] = 0.0f;
    voice.eventId = out.nextEventId;
    // 0 never names a sound, also after the counter wraps.
    if (++out.nextEventId == 0)
        out.nextEventId = 1;
    return voice.eventId;
}

bool IsValidGain(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

} // namespace Sound
