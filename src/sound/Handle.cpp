// Starting sounds and the operations on their event ids.

#include <algorithm>
#include <cmath>

#include "sound/Clip.h"
#include "sound/Sound.h"
#include "sound/Voices.h"

namespace Sound {

namespace {

// Under the lock: the lowest free effect voice, else the one that played the
// most samples (the lowest-numbered of equals).
Voice& ChooseEffectVoice() {
    auto& voices = Output().voices;
    for (int i = firstEffectVoice; i < voiceCount; ++i)
        if (!voices[i].clip)
            return voices[i];
    int chosen = firstEffectVoice;
    // The mixer sets position back to 0 at each loop, so a looping voice is judged by its current
    // pass, not by how long it has been playing.
    for (int i = firstEffectVoice + 1; i < voiceCount; ++i)
        if (voices[i].position > voices[chosen].position)
            chosen = i;
    return voices[chosen];
}

} // namespace

uint32_t StartClip(const Clip* clip, float left, float right, uint32_t op) {
    if (!clip || !IsValidGain(left) || !IsValidGain(right))
        return 0;
    const float sfx = GetSfxVolume();
    // Held over both the choice and the filling: the audio callback advances and releases voices
    // under the same lock and could otherwise change the chosen one in between.
    VoiceLock lock;
    return FillVoice(ChooseEffectVoice(), clip, left * sfx, right * sfx, op);
}

uint32_t PlaySfx(const char* name, float left, float right, uint32_t op) {
    return StartClip(FindClip(name), left, right, op);
}

// The gain falls with distance, and the sideways shift falls with it. At volume 1 and 1000 units
// straight along +x, v is 0.5 and pan 1.5, giving right 0.75 and left 0.25. Nearer in, the values
// leave the range: at 250 units v is 2 and pan 3, so right 6 and left -2 are clamped to 1 and 0.
void StereoFromOffset(const vector3d& offset, float volume, float* left, float* right) {
    const double d = offset.Length();
    // With almost no distance there is no direction to divide out, so both sides get the plain
    // volume.
    if (std::fabs(float(d)) <= 1e-5f) {
        *left = *right = volume;
    } else {
        const float v = float(volume / (d * 0.002));
        const float pan = float(1.0 + (offset.x / d) * v);
        *right = pan * v;
        *left = (2.0f - pan) * v;
    }
    *left = std::clamp(*left, 0.0f, 1.0f);
    *right = std::clamp(*right, 0.0f, 1.0f);
}

uint32_t PlaySfxAtOffset(const vector3d& offset, const char* name, float volume) {
    const Clip* clip = FindClip(name);
    if (!clip || !IsValidGain(volume))
        return 0;
    float left, right;
    StereoFromOffset(offset, volume, &left, &right);
    return StartClip(clip, left, right, 0);
}

void Handle::Play(const char* name, float left, float right, uint32_t op) {
    Stop();
    // The id is stored only when a voice was started; after a failed start m_id keeps its previous
    // value.
    if (const uint32_t id = StartClip(FindClip(name), left, right, op))
        m_id = id;
}

bool Handle::Stop() {
    if (m_id == 0)
        return false;
    VoiceLock lock;
    // The event may have ended on the audio thread since it was started, so the id is looked up
    // anew under the lock, and the voice is used only while that lock is held.
    Voice* voice = FindVoice(m_id);
    if (!voice)
        return false;
    ReleaseVoice(*voice);
    return true;
}

bool Handle::IsPlaying() const {
    if (m_id == 0)
        return false;
    VoiceLock lock;
    return FindVoice(m_id) != nullptr;
}

bool Handle::SetVolume(float left, float right) {
    if (!IsValidGain(left) || !IsValidGain(right))
        return false;
    VoiceLock lock;
    Voice* voice = FindVoice(m_id);
    if (!voice)
        return false;
    // Setting the current and target gains together also ends a ramp under way, since the mixer
    // steps only while they differ.
    voice->volume[0] = voice->targetVolume[0] = VoiceGain(left);
    voice->volume[1] = voice->targetVolume[1] = VoiceGain(right);
    return true;
}

bool Handle::RampVolume(float left, float right, float rateLeft, float rateRight) {
    if (!IsValidGain(left) || !IsValidGain(right) || !IsValidGain(rateLeft) || !IsValidGain(rateRight))
        return false;
    VoiceLock lock;
    Voice* voice = FindVoice(m_id);
    if (!voice)
        return false;
    voice->targetVolume[0] = VoiceGain(left);
    voice->targetVolume[1] = VoiceGain(right);
    // The mixer applies rampRate once per source frame, so the rate per second is divided by the
    // output frames per second.
    voice->rampRate[0] = rateLeft / float(outputRate);
    voice->rampRate[1] = rateRight / float(outputRate);
    return true;
}

bool Handle::FadeOut(float rate, uint32_t op) {
    if (!RampVolume(0.0f, 0.0f, rate, rate))
        return false;
    // RampVolume has released its lock, so the voice may be gone by now and is looked up again.
    // The flag has to follow the new targets: set while the gains still equal their targets, it
    // would make the mixer stop the voice at its next pass. Assigning op replaces the old flags,
    // so a repeat ends unless the caller passes it.
    VoiceLock lock;
    if (Voice* voice = FindVoice(m_id))
        voice->op = op | OpStopAtTarget;
    return true;
}

void Handle::PlayMusicTrack(const char* name, float volume, float fadeRate, uint8_t op,
                            Handle* fadeOutOther) {
    if (!IsValidGain(volume) || !IsValidGain(fadeRate))
        return;
    if (fadeOutOther && fadeOutOther->RampVolume(0.0f, 0.0f, fadeRate, fadeRate)) {
        // The old track no longer loops and stops when silent.
        VoiceLock lock;
        if (Voice* voice = FindVoice(fadeOutOther->m_id))
            voice->op = OpStopAtTarget;
    }
    // Comes before the lookup, so an unknown name still silences this handle and leaves the other
    // one fading.
    Stop();
    const Clip* clip = FindClip(name);
    if (!clip)
        return;
    const float start = fadeRate != 0.0f ? 0.0f : volume;
    {
        OutputState& out = Output();
        VoiceLock lock;
        Voice& voice = out.voices[out.nextMusicVoice];
        // Swaps 0 and 1, so a new track leaves the voice started just before it to fade. A third
        // track begun during a long fade takes over the voice of the first.
        out.nextMusicVoice ^= 1;
        m_id = FillVoice(voice, clip, start, start, op);
    }
    if (fadeRate != 0.0f)
        RampVolume(volume, volume, fadeRate, fadeRate);
}

} // namespace Sound
