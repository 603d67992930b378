// The loudness meter of the program tests against an independent model
// (loudness_model.py beside this file): tones and gated sequences.

#include "Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace {

constexpr double kSilent = std::numeric_limits<double>::infinity();

struct Segment {
    double seconds;
    int leftHz, leftDb, rightHz, rightDb;
};

int16_t Tone(int hz, int db, int n) {
    // Zero hertz marks a silent channel, whatever its level.
    if (hz == 0)
        return 0;
    const double pi = std::acos(-1.0);
    return int16_t(std::lround(32767 * std::pow(10.0, db / 20.0) * std::sin(2 * pi * hz * n / 44100.0)));
}

TEST(LoudnessMeter, MatchesTheModelOnTonesAndGatedSequences) {
    const struct {
        std::vector<Segment> segments;
        double lufs;
    } cases[] = {
        // Printed by loudness_model.py.
        {{{5, 1000, -20, 1000, -20}}, -19.991},
        {{{5, 1000, -20, 0, 0}}, -23.001},
        {{{5, 60, -12, 60, -12}}, -15.588},
        {{{5, 200, -25, 5000, -30}}, -26.298},
        {{{4, 1000, -20, 1000, -20}, {8, 1000, -45, 1000, -45}}, -20.156},
        {{{3, 1000, -20, 1000, -20}, {10, 1000, -80, 1000, -80}}, -20.213},
        {{{0.35, 1000, -10, 1000, -10}}, -kSilent},
        {{{2, 0, 0, 0, 0}}, -kSilent},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        LoudnessMeter meter;
        for (const Segment& s : c.segments) {
            // 0.35 s makes 15435 frames: three full steps, one short of a block, hence minus
            // infinity.
            const int frames = int(std::lround(s.seconds * 44100));
            for (int n = 0; n < frames; ++n)
                meter.AddFrame(Tone(s.leftHz, s.leftDb, n), Tone(s.rightHz, s.rightDb, n));
        }
        // Equal infinities differ by NaN, so they are compared exactly instead of within a
        // tolerance.
        if (std::isinf(c.lufs))
            EXPECT_EQ(meter.Integrated(), c.lufs);
        else
            EXPECT_NEAR(meter.Integrated(), c.lufs, 0.005);
    }
}

} // namespace
