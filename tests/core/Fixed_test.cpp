/*
 * Checks the arithmetic of fixed, a signed 64-bit value with 32 fraction bits, by comparing the
 * raw integer v with exact expected numbers. The tables concentrate on the edges: truncation
 * towards zero, wrapping, saturation and zero divisors. The cube root and MulHi48 work on plain
 * integers with 48 fraction bits instead, so their cases are scaled by One48.
 */
#include "core/Fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr int64_t One = int64_t(1) << 32;
constexpr int64_t One48 = int64_t(1) << 48;
} // namespace

TEST(Fixed, ConstructionFromIntsFractionsAndDoubles) {
    // 2^32 / 3 is 1431655765.33 and the fraction is cut off, so three thirds add up to 4294967295,
    // one raw step short of 1.
    EXPECT_EQ(fixed::FromFraction(1, 3).v, 1431655765);
    const fixed third(1, 3);
    EXPECT_EQ((third + third + third).v, One - 1);
    EXPECT_EQ(fixed::FromInt(-1).v, -One);
    EXPECT_EQ(uint64_t(fixed::FromInt(-1).v) >> 32, 0xffffffffu);
    EXPECT_EQ(fixed::FromFraction(-1, 2).v, -One / 2);
    // The one overflowing quotient wraps instead of trapping.
    EXPECT_EQ(fixed::FromFraction(INT32_MIN, -1).v, INT64_MIN);

    struct Case {
        double d;
        int64_t raw;
    };
    const Case doubles[] = {
        {0.75, 3221225472},  {-0.5, -2147483648}, {-1.0 / 4294967296.0 / 2, 0}, // truncation towards zero
        {std::nan(""), 0},   {1e300, INT64_MAX},                                // out of range saturates
        {-1e300, INT64_MIN},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(fixed::FromDouble(c.d).v, c.raw) << c.d;
    EXPECT_EQ(fixed(3, 4).AsDouble(), 0.75);
}

TEST(Fixed, MultiplyAndDivideTruncateMagnitudes) {
    struct Case {
        int64_t a, b, product, quotient;
    };
    // Reference results from a Python script with exact integers
    // (fixed_model.py beside this file).
    const Case cases[] = {
        {6442450944, -9663676416, -14495514624, -2863311530}, // 1.5, -2.25
        {123456789012, 987654321, 28389652987, 536870907159},
        {-30064771072, 6442450944, -45097156608, -20043180714},   // -7, 1.5
        {1099511627776, -1048576, -268435456, -4503599627370496}, // 256, tiny
        {INT64_MAX, 8589934592, -2, 4611686018427387903},         // wrapping product
        {7 * One, -2 * One, -14 * One, -(7 * One / 2)},
        {-3, One / 2, -1, -6},
        {3, -One / 2, -1, -6},
        {-7, 2 * One, -14, -3},
        {One << 20, One << 20, 0, One}, // 2^20 * 2^20 wraps to 0
        {5 * One, 0, 0, -1},            // zero divisor: all ones
        {-5 * One, 0, 0, 1},
    };
    // Signs are handled apart from magnitudes: -3 times a half is -1.5 raw steps and gives -1,
    // where a plain arithmetic shift would give -2. INT64_MAX times 2 is 2^64 - 2, which wraps to
    // -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ((fixed(c.a) * fixed(c.b)).v, c.product);
        EXPECT_EQ((fixed(c.a) / fixed(c.b)).v, c.quotient);
    }
    // The true quotient does not fit 64 bits, and a trapping divide would end the whole test
    // program. Only the return from the division is checked, not its value.
    EXPECT_NO_FATAL_FAILURE((void)(fixed(INT64_MIN) / fixed(-1)));
}

TEST(Fixed, AdditionWrapsAndComparisonIsSigned) {
    EXPECT_EQ((fixed(INT64_MAX) + fixed(1)).v, INT64_MIN);
    EXPECT_EQ((-fixed(INT64_MIN)).v, INT64_MIN);
    EXPECT_LT(fixed::FromInt(-1), fixed(1, 2));
    EXPECT_EQ(fixed(1, 2), fixed(2, 4));
}

TEST(Fixed, CubeRootIn16_48) {
    struct Case {
        int64_t v, root;
    };
    // The expected roots of 1, 8 and 27 lie 1, 2 and 3 raw steps below the exact ones, so these
    // cases pin the exact rounding; a negative input mirrors the positive result.
    const Case cases[] = {
        {One48, One48 - 1},
        {8 * One48, 2 * One48 - 2},
        {27 * One48, 3 * One48 - 3},
        {-8 * One48, -(2 * One48 - 2)},
        {0, 0},
        {2 * One48, 354636248176423}, // fixed_model.py: 48 Newton steps
        {One48 / 2, 223406837066609},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed::CubeRootOf(c.v), c.root) << c.v;
    EXPECT_EQ(fixed::MulHi48(2 * One48, -3 * One48), -6 * One48);
}
