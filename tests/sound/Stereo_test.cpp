// Positional gains of a sound relative to the listener, by hand:
// v = volume / (d x 0.002), pan = 1 + (x / d) v, right = pan v,
// left = (2 - pan) v, each clamped to [0, 1].

#include <gtest/gtest.h>

#include "sound/Sound.h"

namespace {

TEST(SoundStereo, GainsFallWithDistanceAndPanByDirection) {
    const struct {
        vector3d offset;
        float volume, left, right;
    } cases[] = {
        {vector3d(0.0, 0.0, 0.0), 0.7f, 0.7f, 0.7f},      // the listener itself
        {vector3d(0.0, 0.0, -1000.0), 1.0f, 0.5f, 0.5f},  // v = 0.5, pan = 1
        {vector3d(250.0, 0.0, 0.0), 1.0f, 0.0f, 1.0f},    // v = 2, pan = 3: 6 and -2
        {vector3d(1000.0, 0.0, 0.0), 1.0f, 0.25f, 0.75f}, // v = 0.5, pan = 1.5
        {vector3d(-1000.0, 0.0, 0.0), 1.0f, 0.75f, 0.25f},
        {vector3d(0.0, 2000.0, 0.0), 1.0f, 0.25f, 0.25f}, // v = 0.25
        {vector3d(0.0, 0.0, 100.0), 0.1f, 0.5f, 0.5f},    // v = 0.5 behind
    };
    for (const auto& c : cases) {
        float left = -1.0f, right = -1.0f;
        Sound::StereoFromOffset(c.offset, c.volume, &left, &right);
        EXPECT_FLOAT_EQ(left, c.left) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_FLOAT_EQ(right, c.right) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
}

} // namespace
