/*
 * Turns one Ogg Vorbis file of the game data into a clip and the key it is stored under. The whole
 * file is read into memory, a decoder is opened over it, and the rate, channels and length are
 * checked before any sample is decoded. Short clips get their samples here; longer ones carry only
 * their path and a null samples pointer, which makes the mixer stream them.
 */
#include "sound/DecodeClip.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/printf.h>

#include "core/FileSystem.h"
#include "sound/OggMemorySource.h"

namespace Sound {

namespace {

bool EndsWithOgg(const std::string& name) {
    if (name.size() < 4)
        return false;
    const char* suffix = ".ogg";
    for (size_t i = 0; i < 4; ++i) {
        const char c = name[name.size() - 4 + i];
        // Folds only A to Z, independent of the locale, so "Boom.OGG" matches; other bytes are
        // compared as they are.
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i])
            return false;
    }
    return true;
}

// Frees the decoder (and through its close callback the file) on every path.
struct OpenVorbis {
    OggVorbis_File vorbis{};
    OggMemorySource source;
    bool open = false;
    // The body runs before the members are destroyed, so source still exists when ov_clear calls
    // its close callback. The flag stays false after a failed open, which leaves nothing for
    // ov_clear to close.
    ~OpenVorbis() {
        if (open)
            ov_clear(&vorbis);
    }
};

// Fills the clip's buffer. A damaged stream stops at its first error (a hole
// in the data is skipped); whatever was not decoded stays silent.
void DecodeSamples(OggVorbis_File* vorbis, int16_t* samples, uint32_t sampleCount) {
    char* out = reinterpret_cast<char*>(samples);
    // Bytes, two per sample, counted in 64 bits because doubling a large 32-bit count would
    // overflow.
    const uint64_t total = uint64_t(sampleCount) * 2;
    uint64_t done = 0;
    int holes = 0;
    while (done < total) {
        const uint64_t missing = total - done;
        const int request = int(std::min<uint64_t>(missing, uint64_t(std::numeric_limits<int>::max())));
        int section = 0;
        const long got = ov_read(vorbis, out + done, request, 0, 2, 1, &section);
        // OV_HOLE is negative, so it has to be tested before the error check below. The 1000th
        // hole falls through to that check and ends the decoding.
        if (got == OV_HOLE && ++holes < 1000)
            continue;
        if (got <= 0)
            break;
        done += uint64_t(got);
    }
    std::fill(out + done, out + total, 0);
}

} // namespace

std::pair<std::string, Clip> DecodeClip(const std::string& name, const std::string& path, bool isMusic) {
    if (!EndsWithOgg(name))
        return {};
    RefCountedPtr<FileSystem::FileData> file = FileSystem::gameDataFiles.ReadFile(path);
    if (!file)
        throw ClipError(fmt::sprintf("Could not read '%s'", path));

    OpenVorbis decoder;
    if (OpenOggMemory(&decoder.vorbis, &decoder.source, std::move(file)) < 0)
        throw ClipError(fmt::sprintf("Vorbis could not understand '%s'", path));
    decoder.open = true;

    const vorbis_info* info = ov_info(&decoder.vorbis, -1);
    if (!info)
        throw ClipError(fmt::sprintf("Vorbis could not understand '%s'", path));
    const long rate = info->rate;
    const int channels = info->channels;
    if (rate != 44100 && rate != 22050)
        throw ClipError(fmt::sprintf("Vorbis file %s is not %dHz or %dHz. Bad!", path, 44100, 22050));
    if (channels != 1 && channels != 2)
        throw ClipError(fmt::sprintf("Vorbis file %s is not mono or stereo. Bad!", path));

    // A stream without samples, or with more than a 32-bit count holds,
    // cannot be played.
    const ogg_int64_t frames = ov_pcm_total(&decoder.vorbis, -1);
    // ov_pcm_total answers errors as negative values; they are caught before the cast, which would
    // turn them into huge counts.
    if (frames <= 0 || uint64_t(frames) * uint64_t(channels) > std::numeric_limits<uint32_t>::max())
        throw ClipError(fmt::sprintf("Vorbis could not understand '%s'", path));

    Clip clip;
    // Counts the samples of both channels: one second of stereo at 44100 Hz gives 88200.
    clip.sampleCount = uint32_t(frames) * uint32_t(channels);
    clip.channels = uint32_t(channels);
    clip.upsample = rate == 22050 ? 2 : 1;
    clip.path = path;
    clip.isMusic = isMusic;
    // A clip of exactly 10 seconds (441000 frames at 44100 Hz) is not below the limit and is
    // streamed.
    if (float(frames) / float(rate) < decodeBelowSeconds) {
        clip.samples = std::make_unique<int16_t[]>(clip.sampleCount);
        DecodeSamples(&decoder.vorbis, clip.samples.get(), clip.sampleCount);
    }

    std::string key = isMusic ? path : name;
    // The check at the top ensures the four characters exist. An effect file called just ".ogg"
    // ends up with an empty key, which LoadSoundJob passes over.
    key.resize(key.size() - 4);
    return {std::move(key), std::move(clip)};
}

} // namespace Sound
