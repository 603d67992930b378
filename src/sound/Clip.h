#pragma once

// The sounds the program can play: every Ogg Vorbis file under "sounds" and
// "music", decoded once into 16-bit samples when it lasts under 10 seconds,
// otherwise kept as a path and decoded while it plays. The clip map is
// written only on the main thread (by the loading jobs' OnFinish) and read
// by name only there; the audio thread reads the records voices point to,
// which never change once they are in the map.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sound {

struct Clip {
    // The decoded samples, channels interleaved; null when the clip streams.
    std::unique_ptr<int16_t[]> samples;
    // Channels times sample frames of the whole file.
    uint32_t sampleCount = 0;
    uint32_t channels = 0; // 1 or 2
    uint32_t upsample = 0; // 1 for 44100 Hz, 2 for 22050 Hz
    // The file's data path; a stream reopens it.
    std::string path;
    bool isMusic = false;
};

// Ordered by the bytes of the name; its nodes keep their addresses while
// entries are added, so voices hold plain pointers to clips.
using ClipMap = std::map<std::string, Clip, std::less<>>;

// The clip of that name, or null. Main thread only.
const Clip* FindClip(const char* name);
// The names of the music clips, in map order. Main thread only.
std::vector<std::string> ListMusic();
// Adds every entry whose name is not in the map yet; present ones stay.
// Main thread only.
void MergeClips(ClipMap& clips);
// Empties the map. Only while no voice plays (shutdown, tests).
void ClearClips();

} // namespace Sound
