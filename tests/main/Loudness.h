#pragma once

// A loudness meter for the program's recorded sound: the integrated loudness
// in LUFS of 16-bit stereo frames at 44100 Hz, K-weighted and gated as
// broadcast loudness meters measure it (blocks of 400 ms every 100 ms, an
// absolute gate at -70 LUFS and a relative one 10 LU below the loudness of
// the blocks over it). Full scale is 32768.

#include <cstdint>
#include <vector>

class LoudnessMeter {
public:
    LoudnessMeter();
    void AddFrame(int16_t left, int16_t right);
    // The loudness of every frame added; minus infinity when no block passes
    // the gates (under 400 ms, or silence).
    double Integrated() const;

private:
    // One second-order section, transposed direct form II.
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double z1 = 0, z2 = 0;
        double Filter(double x);
    };
    // The K filter of each channel: the high shelf, then the high-pass.
    Biquad m_stages[2][2];
    // The weighted squares summed over both channels, per 100 ms.
    std::vector<double> m_steps;
    double m_current = 0;
    int m_framesInStep = 0;
};
