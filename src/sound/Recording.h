#pragma once

// The program's sound written to a file instead of a device, for recording a
// session: raw 16-bit stereo samples at 44100 Hz, left then right. The mixer
// runs once per physics step for one step of sound (1/60 s) rather than on
// the device's clock, so each sound lies in the file at the step it started,
// however fast or slow the machine runs the game; while no step runs (menus,
// a paused game) nothing is written. No device is opened while recording.
//
// Main thread only: without a device no audio thread runs, and the steps mix
// the voices themselves.

#include <cstdio>
#include <string>

namespace Sound {

// Records into the file, opened for writing by the caller, which the
// recording now owns; the name is for messages. False (logged) for a file
// that could not be opened (null): the game then runs silent.
bool StartRecording(FILE* file, const std::string& name);
// Closes the file.
void StopRecording();
// Mixes one physics step of sound and appends it to the file; silence while
// the output is paused (muted). Nothing without a recording. A failed write
// is logged and ends the recording.
void RecordStep();
// Pauses or resumes the recorded output, as a device is paused.
void PauseRecording(bool paused);

} // namespace Sound
