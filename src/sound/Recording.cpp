#include "sound/Recording.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "core/Log.h"
#include "core/PhysicsRate.h"
#include "sound/Sound.h"
#include "sound/Voices.h"

namespace Sound {

namespace {

// Output frames per physics step: 735 at 60 steps a second.
constexpr int stepFrames = int(outputRate * kPhysicsStep + 0.5);

struct RecordingState {
    std::ofstream file;
    std::string path;
    bool paused = false;
};

RecordingState& Recorder() {
    static RecordingState state;
    return state;
}

} // namespace

bool StartRecording(const std::string& path) {
    RecordingState& recorder = Recorder();
    recorder.file = std::ofstream(path, std::ios::binary | std::ios::trunc);
    if (!recorder.file) {
        Log::Warning("Could not record the sound into '{}'\n", path);
        return false;
    }
    recorder.path = path;
    return true;
}

void StopRecording() {
    Recorder().file.close();
}

void RecordStep() {
    RecordingState& recorder = Recorder();
    if (!recorder.file.is_open())
        return;
    std::array<int16_t, stepFrames * 2> samples{};
    if (!recorder.paused) {
        VoiceLock lock;
        AudioCallback(nullptr, reinterpret_cast<uint8_t*>(samples.data()), int(sizeof(samples)));
    }
    // Flushed at once: the file holds every step that has run.
    recorder.file.write(reinterpret_cast<const char*>(samples.data()), sizeof(samples));
    recorder.file.flush();
    if (!recorder.file) {
        Log::Warning("Could not write the sound into '{}': the recording ends\n", recorder.path);
        recorder.file.close();
    }
}

void PauseRecording(bool paused) {
    Recorder().paused = paused;
}

} // namespace Sound
