#pragma once

// The ten voices and the module state of the output, shared by the device
// functions, the handle operations and the mixer. Voices are read and
// changed only under the device lock (VoiceLock), which the audio callback
// runs inside.

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <memory>

#include <vorbis/vorbisfile.h>

#include "sound/Clip.h"
#include "sound/Limiter.h"
#include "sound/OggMemorySource.h"

namespace Sound {

// A streamed voice's decoder over its file in memory.
struct VoiceStream {
    OggVorbis_File vorbis{};
    OggMemorySource source;
    ~VoiceStream() { ov_clear(&vorbis); }
};

struct Voice {
    const Clip* clip = nullptr; // null: free. Not owned.
    std::unique_ptr<VoiceStream> stream;
    uint32_t position = 0; // samples consumed, every channel counted
    float volume[2] = {0.0f, 0.0f};
    uint32_t eventId = 0;
    uint32_t op = 0;
    float targetVolume[2] = {0.0f, 0.0f};
    float rampRate[2] = {0.0f, 0.0f}; // per source frame
    bool rampingUp[2] = {false, false};
};

inline constexpr int voiceCount = 10;
inline constexpr int firstEffectVoice = 2;
inline constexpr int outputRate = 44100;
inline constexpr int bufferFrames = 4096;

struct OutputState {
    std::array<Voice, voiceCount> voices;
    uint32_t device = 0;
    std::atomic<float> masterVolume{1.0f};
    std::atomic<float> sfxVolume{1.0f};
    Limiter limiter;
    uint32_t nextEventId = 1;
    int nextMusicVoice = 0;
};
OutputState& Output();

// Holds SDL's lock of the open device, if any, for its lifetime.
class VoiceLock {
public:
    VoiceLock();
    ~VoiceLock();
    VoiceLock(const VoiceLock&) = delete;
    VoiceLock& operator=(const VoiceLock&) = delete;

private:
    uint32_t m_device;
};

// Under the lock: the voice carrying the id, or null (always for id 0).
Voice* FindVoice(uint32_t eventId);
// Under the lock: frees the voice and its stream.
void ReleaseVoice(Voice& voice);
// Under the lock: fills a voice for a new sound and answers its id.
uint32_t FillVoice(Voice& voice, const Clip* clip, float left, float right, uint32_t op);

// A gain or rate a caller may set: finite and not negative.
bool IsValidGain(float value);

// The loudest gain a voice holds: the ten voices' full-scale samples at it
// still sum to a float, with room for rounding, so the mix never overflows
// to infinity (nor infinities of both signs to NaN) before the limiter,
// which brings any such mix under full scale. Louder gains are held there.
inline constexpr float maxVoiceGain = FLT_MAX / (32768.0f * voiceCount * 2);
inline float VoiceGain(float gain) {
    return std::min(gain, maxVoiceGain);
}

} // namespace Sound
