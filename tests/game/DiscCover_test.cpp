#include "game/views/Camera.h"

#include <gtest/gtest.h>

namespace {

// The share of a light disc (radius 1) that an occluding disc of radius e at
// centre distance m hides, against a grid integration in disc_cover_model.py.
TEST(Camera, DiscCoverMatchesGridIntegration) {
    struct Case {
        float m, e, covered;
    };
    // From tests/game/disc_cover_model.py.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},      {0.0f, 2.0f, 1.0f},      {3.0f, 1.0f, 0.0f},      {0.0f, 0.5f, 0.25f},
        {1.0f, 1.0f, 0.391006f}, {0.5f, 0.5f, 0.249997f}, {1.2f, 0.7f, 0.128945f}, {10.0f, 10.0f, 0.489396f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(Camera::DiscCover(k.m, k.e), k.covered, 2e-3) << "m " << k.m << " e " << k.e;
}

} // namespace
