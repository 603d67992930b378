// The audio callback: mixes the ten voices into one device buffer on SDL's
// audio thread, with the device lock held.

#include <algorithm>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "sound/Sound.h"
#include "sound/Voices.h"

namespace Sound {

namespace {

// Output samples (two per frame) mixed in one pass; the device asks for
// exactly this many, longer requests are mixed in passes.
constexpr int passSamples = bufferFrames * 2;

// Opens a streamed voice's decoder over its whole file. On failure the voice
// is stopped (logged) and false returned.
bool OpenStream(Voice& voice) {
    const std::string& path = voice.clip->path;
    RefCountedPtr<FileSystem::FileData> file = FileSystem::gameDataFiles.ReadFile(path);
    if (!file) {
        Log::InfoPrintf("Could not open '%s'", path);
        ReleaseVoice(voice);
        return false;
    }
    auto stream = std::make_unique<VoiceStream>();
    if (OpenOggMemory(&stream->vorbis, &stream->source, std::move(file)) < 0) {
        // A failed open leaves nothing for ov_clear to close.
        stream->vorbis = OggVorbis_File{};
        Log::InfoPrintf("Vorbis could not understand '%s'", path);
        ReleaseVoice(voice);
        return false;
    }
    voice.stream = std::move(stream);
    return true;
}

// Decodes up to bytes into out; stops early at the stream's end or at an
// error (a hole in the data is skipped). Answers the bytes decoded.
int DecodeStream(VoiceStream& stream, int16_t* out, int bytes) {
    char* buffer = reinterpret_cast<char*>(out);
    int done = 0;
    int holes = 0;
    while (done < bytes) {
        int section = 0;
        const long got = ov_read(&stream.vorbis, buffer + done, bytes - done, 0, 2, 1, &section);
        if (got == OV_HOLE && ++holes < 16)
            continue;
        if (got <= 0)
            break;
        done += int(got);
    }
    return done;
}

inline void StepRamp(Voice& voice) {
    for (int c = 0; c < 2; ++c)
        voice.volume[c] = voice.rampingUp[c]
                              ? std::min(voice.targetVolume[c], voice.volume[c] + voice.rampRate[c])
                              : std::max(voice.targetVolume[c], voice.volume[c] - voice.rampRate[c]);
}

// Adds frames source frames into mix; each fills Upsample output frames.
template <int Channels, int Upsample>
void MixFrames(Voice& voice, const int16_t* source, uint32_t frames, float* mix) {
    const bool ramping = voice.volume[0] != voice.targetVolume[0] || voice.volume[1] != voice.targetVolume[1];
    if (!ramping) {
        // Gains at their targets stay put: the same sums without the steps,
        // in a loop the compiler can vectorise.
        const float left = voice.volume[0], right = voice.volume[1];
        for (size_t f = 0; f < size_t(frames); ++f) {
            const float l = float(source[f * Channels]);
            const float r = float(source[f * Channels + Channels - 1]);
            for (size_t u = 0; u < Upsample; ++u) {
                mix[(f * Upsample + u) * 2] += left * l;
                mix[(f * Upsample + u) * 2 + 1] += right * r;
            }
        }
        return;
    }
    for (size_t f = 0; f < size_t(frames); ++f) {
        StepRamp(voice);
        const float l = float(source[f * Channels]);
        const float r = float(source[f * Channels + Channels - 1]);
        for (size_t u = 0; u < Upsample; ++u) {
            mix[(f * Upsample + u) * 2] += voice.volume[0] * l;
            mix[(f * Upsample + u) * 2 + 1] += voice.volume[1] * r;
        }
    }
}

void MixSource(Voice& voice, const int16_t* source, uint32_t frames, float* mix) {
    const Clip& clip = *voice.clip;
    if (clip.channels == 1)
        clip.upsample == 2 ? MixFrames<1, 2>(voice, source, frames, mix)
                           : MixFrames<1, 1>(voice, source, frames, mix);
    else
        clip.upsample == 2 ? MixFrames<2, 2>(voice, source, frames, mix)
                           : MixFrames<2, 1>(voice, source, frames, mix);
}

// Mixes the voice into the n output samples of mix, looping or ending it at
// the clip's end. A stream whose decoder gives out early ends there as well.
void MixVoice(Voice& voice, float* mix, int n) {
    int16_t streamBuffer[passSamples];
    int produced = 0;
    bool justLooped = false;
    while (voice.clip && produced < n) {
        const Clip& clip = *voice.clip;
        const uint32_t channels = clip.channels;
        const int perFrame = int(2 * clip.upsample); // output samples per source frame
        const uint32_t framesLeft =
            (clip.sampleCount - std::min(voice.position, clip.sampleCount)) / channels;
        const uint32_t wanted = std::min(uint32_t((n - produced) / perFrame), framesLeft);
        if (wanted == 0 && framesLeft > 0)
            return; // less than one source frame of room left
        const int16_t* source;
        uint32_t frames;
        if (clip.samples) {
            source = clip.samples.get() + voice.position;
            frames = wanted;
        } else {
            if (!voice.stream && !OpenStream(voice))
                return;
            const int bytes = DecodeStream(*voice.stream, streamBuffer, int(wanted * channels * 2));
            source = streamBuffer;
            frames = uint32_t(bytes) / (channels * 2);
        }
        MixSource(voice, source, frames, mix + produced);
        voice.position += frames * channels;
        produced += int(frames) * perFrame;
        if (frames > 0)
            justLooped = false;

        const bool atEnd = voice.position >= clip.sampleCount;
        const bool dry = frames < wanted;
        if (!atEnd && !dry)
            continue;
        voice.position = 0;
        // A loop that yields nothing even from its start would spin: stop it.
        const bool loops = (voice.op & OpRepeat) && !(justLooped && frames == 0);
        if (loops && voice.stream && ov_pcm_seek(&voice.stream->vorbis, 0) != 0) {
            ReleaseVoice(voice);
            return;
        }
        if (!loops) {
            ReleaseVoice(voice);
            return;
        }
        justLooped = true;
    }
}

void MixPass(int16_t* out, int n) {
    float mix[passSamples];
    std::fill(mix, mix + n, 0.0f);
    for (Voice& voice : Output().voices) {
        if (!voice.clip)
            continue;
        voice.rampingUp[0] = voice.targetVolume[0] > voice.volume[0];
        voice.rampingUp[1] = voice.targetVolume[1] > voice.volume[1];
        if ((voice.op & OpStopAtTarget) && !(voice.rampingUp[0] && voice.rampingUp[1]) &&
            voice.targetVolume[0] >= voice.volume[0] && voice.targetVolume[1] >= voice.volume[1]) {
            ReleaseVoice(voice);
            continue;
        }
        MixVoice(voice, mix, n);
    }
    Output().limiter.Process(mix, GetMasterVolume(), out, n);
}

} // namespace

void AudioCallback(void*, uint8_t* stream, int lengthInBytes) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int samples = std::max(lengthInBytes, 0) / 2;
    int done = 0;
    // Whole frames only; a stray byte or sample stays silent.
    while (samples - done >= 2) {
        const int n = std::min(passSamples, (samples - done) & ~1);
        MixPass(out + done, n);
        done += n;
    }
    std::memset(stream + done * 2, 0, size_t(std::max(lengthInBytes, 0) - done * 2));
}

} // namespace Sound
