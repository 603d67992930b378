// One 4096-frame audio callback mixing eight decoded voices, beside a plain
// loop that sums the same samples with the same gains; then the callback
// with two streamed voices added, whose files are decoded a buffer at a time
// (a buffer lasts 4096 / 44100 s, 92.9 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "sound/Clip.h"
#include "sound/DecodeClip.h"
#include "sound/Sound.h"

namespace {

constexpr int frames = 4096;
constexpr int voices = 8;
constexpr uint32_t clipFrames = 4 * 44100;
const float gains[voices][2] = {{0.9f, 0.1f}, {0.8f, 0.2f}, {0.7f, 0.3f}, {0.6f, 0.4f},
                                {0.5f, 0.5f}, {0.4f, 0.6f}, {0.3f, 0.7f}, {0.2f, 0.8f}};

// Eight stereo 44100 Hz clips of noise, decoded, added once.
void AddDecodedClips() {
    static const bool added = [] {
        Sound::ClipMap clips;
        uint32_t x = 12345;
        for (int v = 0; v < voices; ++v) {
            Sound::Clip& clip = clips["voice" + std::to_string(v)];
            clip.channels = 2;
            clip.upsample = 1;
            clip.sampleCount = clipFrames * 2;
            clip.samples = std::make_unique<int16_t[]>(clip.sampleCount);
            for (uint32_t i = 0; i < clip.sampleCount; ++i) {
                x = x * 1103515245 + 12345;
                clip.samples[i] = int16_t(x >> 16);
            }
        }
        Sound::MergeClips(clips);
        return true;
    }();
    (void)added;
}

void StartDecodedVoices() {
    AddDecodedClips();
    Sound::StopAllEvents();
    for (int v = 0; v < voices; ++v)
        Sound::PlaySfx(("voice" + std::to_string(v)).c_str(), gains[v][0], gains[v][1], Sound::OpRepeat);
}

void BM_CallbackEightDecodedVoices(benchmark::State& state) {
    StartDecodedVoices();
    std::vector<int16_t> out(frames * 2);
    for (auto _ : state) {
        Sound::AudioCallback(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        benchmark::DoNotOptimize(out.data());
    }
    Sound::StopAllEvents();
}
BENCHMARK(BM_CallbackEightDecodedVoices)->Unit(benchmark::kMicrosecond);

// The yardstick: the same samples and gains summed and converted in one
// plain loop per voice, moving through the clips as the mixer does.
void BM_PlainSumEightVoices(benchmark::State& state) {
    AddDecodedClips();
    const int16_t* samples[voices];
    for (int v = 0; v < voices; ++v)
        samples[v] = Sound::FindClip(("voice" + std::to_string(v)).c_str())->samples.get();
    std::vector<float> mix(frames * 2);
    std::vector<int16_t> out(frames * 2);
    uint32_t position = 0;
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
            const int16_t* s = samples[v] + position;
            for (int f = 0; f < frames; ++f) {
                mix[2 * f] += gains[v][0] * float(s[2 * f]);
                mix[2 * f + 1] += gains[v][1] * float(s[2 * f + 1]);
            }
        }
        for (int i = 0; i < frames * 2; ++i)
            out[i] = int16_t(std::clamp(mix[i], -32768.0f, 32767.0f));
        benchmark::DoNotOptimize(out.data());
        position = (position + frames * 2) % ((clipFrames - frames) * 2);
    }
}
BENCHMARK(BM_PlainSumEightVoices)->Unit(benchmark::kMicrosecond);

void BM_CallbackEightDecodedTwoStreamedVoices(benchmark::State& state) {
    static FileSystem::FileSourceFS testFiles(std::string(CORVANE_SOURCE_DIR) + "/tests/sound");
    static const bool added = [] {
        FileSystem::gameDataFiles.PrependSource(&testFiles);
        Sound::ClipMap clips;
        for (const char* file : {"tone44s_10s", "tone22m_10s"})
            clips.insert(
                Sound::DecodeClip(std::string(file) + ".ogg", std::string("data/") + file + ".ogg", false));
        Sound::MergeClips(clips);
        return true;
    }();
    (void)added;
    StartDecodedVoices();
    // The effect voices are full: the streams play on the two music voices.
    Sound::Handle streams[2];
    streams[0].PlayMusicTrack("tone44s_10s", 0.5f, 0.0f, Sound::OpRepeat, nullptr);
    streams[1].PlayMusicTrack("tone22m_10s", 0.5f, 0.0f, Sound::OpRepeat, nullptr);
    std::vector<int16_t> out(frames * 2);
    // The first buffer of a stream reads its file: outside the timing.
    Sound::AudioCallback(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
    for (auto _ : state) {
        Sound::AudioCallback(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        benchmark::DoNotOptimize(out.data());
    }
    // Time per callback as a percentage of the buffer's playing time.
    state.counters["percent_of_buffer"] =
        benchmark::Counter(double(state.iterations()) * frames / 44100.0 / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Sound::StopAllEvents();
}
BENCHMARK(BM_CallbackEightDecodedTwoStreamedVoices)->Unit(benchmark::kMicrosecond);

} // namespace
