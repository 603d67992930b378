/*
 * Checks byte colours against whole-number results worked out by hand, which pins that fractions
 * are dropped, not rounded, and that shading and tinting leave alpha alone.
 */
#include "core/Color.h"

#include <gtest/gtest.h>

TEST(Color4ub, LuminanceIsWeightedAndTruncated) {
    struct Case {
        Color4ub c;
        int luminance;
    };
    // White and {1, 1, 1} must keep their value, so the weighted sum may not fall just below a
    // whole number before truncation.
    const Case cases[] = {
        {{255, 255, 255}, 255}, {{1, 1, 1}, 1}, {{0, 0, 255}, 29}, {{255, 0, 0}, 76}, {{0, 3, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.c.GetLuminance(), c.luminance);
}

TEST(Color4ub, ShadeTintAndOpacity) {
    const Color4ub c(200, 100, 41, 7);
    EXPECT_EQ(c.Shade(0.25f), Color4ub(150, 75, 30, 7)); // 41 * 0.75 = 30.75 truncated
    EXPECT_EQ(c.Tint(0.f), c);
    EXPECT_EQ(c.Tint(1.f), Color4ub(255, 255, 255, 7));
    EXPECT_EQ(Color4ub(0, 100, 255).Tint(0.5f), Color4ub(127, 177, 255));

    struct Case {
        float x;
        int alpha;
    };
    // Up to 1 the argument is a fraction of 255; above that it is the alpha itself, cut to eight
    // bits: 300 - 256 = 44.
    const Case opacity[] = {{0.5f, 127}, {1.f, 255}, {0.f, 0}, {128.f, 128}, {300.f, 44}};
    for (const auto& o : opacity) {
        const Color4ub r = c.Opacity(o.x);
        EXPECT_EQ(r.a, o.alpha) << o.x;
        EXPECT_EQ(r.r, 200);
    }
}

TEST(Color4f, MadeFromBytesByDividingBy255) {
    const Color4f f(Color4ub(255, 0, 51, 255));
    EXPECT_EQ(f, Color4f(1.f, 0.f, 51 / 255.f, 1.f));
}
