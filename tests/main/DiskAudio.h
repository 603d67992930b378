#pragma once

// The program's sound output as SDL's disk audio driver records it, or as
// the program records it itself in step with the game: 16-bit stereo samples
// at 44100 Hz, appended to a file while the program runs.

#include "Loudness.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

class DiskAudio {
public:
    explicit DiskAudio(std::filesystem::path path) : m_path(std::move(path)) {}
    const std::filesystem::path& Path() const { return m_path; }
    size_t Size() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(m_path, error);
        return error ? 0 : size_t(size);
    }
    // The loudest sample written from byte `from` to byte `to` (the end by
    // default).
    int PeakFrom(size_t from, size_t to = SIZE_MAX) const {
        int peak = 0;
        ForEachSample(from, to, [&peak](int sample) { peak = std::max(peak, std::abs(sample)); });
        return peak;
    }
    // How many samples from byte `from` to byte `to` are at full scale: what
    // the mixer clipped.
    size_t ClippedFrom(size_t from, size_t to = SIZE_MAX) const {
        size_t clipped = 0;
        ForEachSample(from, to, [&clipped](int sample) { clipped += sample >= 32767 || sample <= -32767; });
        return clipped;
    }
    // The integrated loudness in LUFS of the frames from byte `from` to byte
    // `to` (the end by default); minus infinity for silence or under 400 ms.
    double LoudnessFrom(size_t from, size_t to = SIZE_MAX) const { return LoudnessOver({{from, to}}); }
    // The same of the frames of the spans of bytes (from, to) taken one after
    // another, as if they were one recording.
    double LoudnessOver(const std::vector<std::pair<size_t, size_t>>& spans) const {
        LoudnessMeter meter;
        for (const auto& [from, to] : spans) {
            int16_t left = 0;
            bool haveLeft = false;
            ForEachSample(from & ~size_t(3), to, [&](int sample) {
                if (haveLeft)
                    meter.AddFrame(left, int16_t(sample));
                else
                    left = int16_t(sample);
                haveLeft = !haveLeft;
            });
        }
        return meter.Integrated();
    }
    // Whether the recording holds that many seconds of sound past byte
    // `from`: it grows with the clock, as the game's time does.
    bool RecordedSince(size_t from, double seconds) const {
        return Size() >= from + size_t(seconds * kBytesPerSecond);
    }
    // The byte where a game time lies in the program's own recording, which
    // holds one physics step of sound (1/60 s) per step from the game time
    // `start` on, at 1x.
    static size_t ByteAtGameTime(double start, double time) {
        return size_t(std::max<long long>(std::llround((time - start) * 60), 0)) * (kBytesPerSecond / 60);
    }
    // The loudest sample of the last half second written, once there is one.
    int RecentPeak() const {
        constexpr size_t halfSecond = kBytesPerSecond / 2;
        const size_t size = Size();
        return size < halfSecond ? 32768 : PeakFrom(size - halfSecond);
    }

private:
    static constexpr size_t kBytesPerSecond = 44100 * 4;

    template <typename Visit>
    void ForEachSample(size_t from, size_t to, Visit visit) const {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(std::streamoff(from & ~size_t(1)));
        int16_t sample = 0;
        for (size_t at = from & ~size_t(1); at + 2 <= to && in.read(reinterpret_cast<char*>(&sample), 2);
             at += 2)
            visit(int(sample));
    }

    std::filesystem::path m_path;
};

// A sound due within that many seconds of what the recording held when the
// game took the action that brings it (`from`, its size then).
inline Due HeardWithin(const DiskAudio& audio, size_t from, double seconds) {
    return {.passed = [&audio, from, seconds] { return audio.RecordedSince(from, seconds); }};
}

// A windowed game on the display with the user folder, its sound recorded
// into the file and the music muted: only the game's effects sound.
inline ProgramRun RecordedGame(const OwnDisplay& display, const TestUserFolder& home,
                               const DiskAudio& audio) {
    ProgramRun::EnvChanges env = WindowedEnv(display, home);
    env["SDL_AUDIODRIVER"] = "disk";
    env["SDL_DISKAUDIOFILE"] = audio.Path().string();
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    return ProgramRun(args, env);
}

// The file of the user folder the program records its sound into when it
// records in step with the game (SteppedRecordedGame): a setting names a
// file there only.
inline std::filesystem::path SteppedRecordingPath(const TestUserFolder& home) {
    return home.Path() / "Corvane/audio.raw";
}

// The same game with its sound recorded by the program in step with the game
// rather than by a device, into SteppedRecordingPath: the recording holds the
// same sounds at the same game times however fast the machine runs the game,
// at any number of physics steps a frame (WindowedGameArgs).
inline ProgramRun SteppedRecordedGame(const OwnDisplay& display, const TestUserFolder& home,
                                      int stepsPerFrame = 120) {
    std::vector<std::string> args = WindowedGameArgs("-game", stepsPerFrame);
    args.push_back("MusicMuted=1");
    args.push_back("SoundRecordFile=" + SteppedRecordingPath(home).filename().string());
    return ProgramRun(args, WindowedEnv(display, home));
}
