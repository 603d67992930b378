/*
 * Reduces stereo samples to one gated loudness figure. Each sample passes its channel's two filter
 * sections, whose state carries over between frames, so frames must arrive in playing order. The
 * squares gather into 100 ms steps, and the gating waits until the result is asked for, which
 * leaves the meter unchanged.
 */
#include "Loudness.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kRate = 44100;
constexpr int kStepFrames = 4410;     // 100 ms
constexpr int kStepsPerBlock = 4;     // 400 ms
constexpr double kOffset = -0.691;    // 997 Hz at full scale in one channel reads -3.01 LUFS
constexpr double kAbsoluteGate = -70; // LUFS
constexpr double kRelativeGate = -10; // LU

// A mean square of zero gives minus infinity, which fails the absolute gate, so digital silence
// needs no case of its own.
double Lufs(double meanSquare) {
    return kOffset + 10 * std::log10(meanSquare);
}

} // namespace

double LoudnessMeter::Biquad::Filter(double x) {
    const double y = b0 * x + z1;
    // z1 takes in the previous sample's z2, so it must be updated before z2 is overwritten.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

// The K filter's analog shelf (about +4 dB above 1.7 kHz) and high-pass
// (below 38 Hz) through the bilinear transform, prewarped at their corners:
// the parameters that give the published 48 kHz coefficients.
LoudnessMeter::LoudnessMeter() {
    const double pi = std::acos(-1.0);
    double k = std::tan(pi * 1681.974450955533 / kRate);
    double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                       2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / kRate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    const Biquad highpass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    // Each channel gets its own copies, because a Biquad holds its signal's history.
    for (auto& channel : m_stages) {
        channel[0] = shelf;
        channel[1] = highpass;
    }
}

void LoudnessMeter::AddFrame(int16_t left, int16_t right) {
    const int16_t samples[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        const double y = m_stages[c][1].Filter(m_stages[c][0].Filter(samples[c] / 32768.0));
        m_current += y * y;
    }
    if (++m_framesInStep == kStepFrames) {
        m_steps.push_back(m_current);
        m_current = 0;
        m_framesInStep = 0;
    }
}

double LoudnessMeter::Integrated() const {
    std::vector<double> blocks; // mean squares, summed over the channels
    // Blocks overlap by three steps: five steps give blocks 0-3 and 1-4. Adding on the left avoids
    // unsigned wraparound when there are fewer than four steps.
    for (size_t i = 0; i + kStepsPerBlock <= m_steps.size(); ++i) {
        double sum = 0;
        for (int j = 0; j < kStepsPerBlock; ++j)
            sum += m_steps[i + j];
        const double power = sum / (kStepFrames * kStepsPerBlock);
        if (Lufs(power) > kAbsoluteGate)
            blocks.push_back(power);
    }
    const auto mean = [&blocks](double above) {
        double sum = 0;
        size_t count = 0;
        for (const double power : blocks)
            if (Lufs(power) > above) {
                sum += power;
                ++count;
            }
        return count ? Lufs(sum / double(count)) : -std::numeric_limits<double>::infinity();
    };
    const double ungated = mean(kAbsoluteGate);
    // With an ungated -25 LUFS, only blocks above -35 count. The absolute gate still holds when
    // this threshold falls below -70, since quieter blocks were never stored.
    return std::isinf(ungated) ? ungated : mean(ungated + kRelativeGate);
}
