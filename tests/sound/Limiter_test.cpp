// The mix's last stage by hand: under the ceiling (29204, -1 dBFS) a sample
// is the mix times the master volume, truncated; a louder frame is scaled
// to the ceiling, both channels alike, and the gain g then returns as
// g_n = 1 - (1 - g) e^(-n / 4410) over the n frames after it (100 ms), to 1
// once 1 - g_n < 1/32768.

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "sound/Limiter.h"

namespace {

struct Frames {
    std::vector<float> mix; // interleaved stereo
    float master;
    std::vector<int16_t> out;
};

TEST(SoundLimiter, PassesQuietMixesAndHoldsLoudOnesUnderTheCeiling) {
    const Frames cases[] = {
        {{1000.7f, -2000.2f, 29203.5f, -29203.9f}, 1.0f, {1000, -2000, 29203, -29203}},
        {{10000.0f, -5000.0f}, 2.0f, {20000, -10000}},
        // g = 29204 / 40000 = 0.7301.
        {{40000.0f, -20000.0f}, 1.0f, {29204, -14602}},
        {{20000.0f, -10000.0f}, 2.0f, {29204, -14602}},
        // A sum past the largest float is held there: g = 29204 / FLT_MAX.
        {{FLT_MAX, 1e30f}, 10.0f, {29204, 0}},
    };
    for (const Frames& c : cases) {
        SCOPED_TRACE(c.mix[0]);
        Sound::Limiter limiter;
        std::vector<int16_t> out(c.mix.size());
        limiter.Process(c.mix.data(), c.master, out.data(), int(out.size()));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.out[i], 1) << i;
    }
}

TEST(SoundLimiter, GainReturnsOverAHundredMillisecondsAcrossBuffers) {
    Sound::Limiter limiter;
    // Twice the ceiling: g = 0.5.
    const float loud[2] = {58408.0f, 58408.0f};
    int16_t out[2];
    limiter.Process(loud, 1.0f, out, 2);
    EXPECT_EQ(out[0], 29204);
    // Then a steady 10000, frame by frame: 10000 (1 - 0.5 e^(-n / 4410)),
    // exactly 10000 from n = 4410 ln 16384 = 42795 on.
    const struct {
        int frame;
        int16_t sample;
    } after[] = {{1, 5001}, {4410, 8160}, {42790, 9999}, {42800, 10000}, {44100, 10000}};
    const float quiet[2] = {10000.0f, 10000.0f};
    int frame = 0;
    for (const auto& a : after) {
        while (frame < a.frame) {
            limiter.Process(quiet, 1.0f, out, 2);
            ++frame;
        }
        EXPECT_EQ(out[0], a.sample) << a.frame;
        EXPECT_EQ(out[1], out[0]);
    }
}

} // namespace
