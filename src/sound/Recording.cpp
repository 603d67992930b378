/*
 * Drives the mixer by hand, calling AudioCallback for one physics step at a time and appending the
 * result to a file. The calls share one state, in which a null file means that nothing is being
 * recorded; stopping and a failed write both lead back to that.
 */
#include "sound/Recording.h"

#include <array>
#include <cstdint>

#include "core/Log.h"
#include "core/PhysicsRate.h"
#include "sound/Sound.h"
#include "sound/Voices.h"

namespace Sound {

namespace {

// Output frames per physics step: 735 at 60 steps a second.
constexpr int stepFrames = int(outputRate * kPhysicsStep + 0.5);

struct RecordingState {
    FILE* file = nullptr;
    std::string name;
    bool paused = false;
};

RecordingState& Recorder() {
    static RecordingState state;
    return state;
}

} // namespace

bool StartRecording(FILE* file, const std::string& name) {
    // Ends and closes a recording under way, even when the new file turns out to be null.
    StopRecording();
    if (!file) {
        Log::Warning("Could not record the sound into '{}'\n", name);
        return false;
    }
    RecordingState& recorder = Recorder();
    // The paused flag is left alone, so a pause set before the start still holds.
    recorder.file = file;
    recorder.name = name;
    return true;
}

void StopRecording() {
    RecordingState& recorder = Recorder();
    if (recorder.file)
        std::fclose(recorder.file);
    recorder.file = nullptr;
}

void RecordStep() {
    RecordingState& recorder = Recorder();
    if (!recorder.file)
        return;
    // Starts as zeros, so a paused step still writes its 735 frames (2940 bytes) of silence and
    // the file keeps time with the steps.
    std::array<int16_t, stepFrames * 2> samples{};
    if (!recorder.paused) {
        // AudioCallback expects its caller to hold the device lock, as SDL does.
        VoiceLock lock;
        AudioCallback(nullptr, reinterpret_cast<uint8_t*>(samples.data()), int(sizeof(samples)));
    }
    // Flushed at once: the file holds every step that has run.
    if (std::fwrite(samples.data(), sizeof(samples), 1, recorder.file) != 1 ||
        std::fflush(recorder.file) != 0) {
        Log::Warning("Could not write the sound into '{}': the recording ends\n", recorder.name);
        StopRecording();
    }
}

void PauseRecording(bool paused) {
    Recorder().paused = paused;
}

} // namespace Sound
