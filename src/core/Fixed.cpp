#include "core/Fixed.h"

#include <cmath>

namespace {
using u128 = unsigned __int128;

uint64_t Magnitude(int64_t x) {
    return x < 0 ? 0 - uint64_t(x) : uint64_t(x);
}
int64_t Signed(uint64_t magnitude, bool negative) {
    return int64_t(negative ? 0 - magnitude : magnitude);
}

// |a| |b| >> shift, keeping the low 64 bits, with the sign of a * b.
int64_t MulShift(int64_t a, int64_t b, int shift) {
    const u128 p = u128(Magnitude(a)) * Magnitude(b);
    return Signed(uint64_t(p >> shift), (a < 0) != (b < 0));
}

// Quotient of (|a| << shift) by |b|, the low 64 bits, with the sign of
// a / b. This is what a 128-step restoring division yields: the exact
// truncated quotient, and for a zero divisor a quotient of all ones.
int64_t DivShift(int64_t a, int64_t b, int shift) {
    const uint64_t divisor = Magnitude(b);
    const u128 dividend = u128(Magnitude(a)) << shift;
    const uint64_t quotient = divisor ? uint64_t(dividend / divisor) : ~uint64_t(0);
    return Signed(quotient, (a < 0) != (b < 0));
}
} // namespace

fixed fixed::FromDouble(double d) {
    const double scaled = d * 4294967296.0;
    if (std::isnan(scaled))
        return fixed(0);
    if (scaled >= 9223372036854775808.0)
        return fixed(INT64_MAX);
    if (scaled < -9223372036854775808.0)
        return fixed(INT64_MIN);
    return fixed(int64_t(scaled));
}

fixed operator*(fixed a, fixed b) {
    return fixed(MulShift(a.v, b.v, 32));
}

fixed operator/(fixed a, fixed b) {
    return fixed(DivShift(a.v, b.v, 32));
}

int64_t fixed::MulHi48(int64_t a, int64_t b) {
    return MulShift(a, b, 48);
}

int64_t fixed::CubeRootOf(int64_t v) {
    constexpr int64_t two = int64_t(1) << 49;
    constexpr int64_t oneThird = 0x555555555555;
    int64_t x = v;
    for (int i = 0; i < 48; i++) {
        const int64_t t = MulHi48(two, x);
        const int64_t q = DivShift(v, MulHi48(x, x), 48);
        const int64_t s = int64_t(uint64_t(t) + uint64_t(q));
        x = MulHi48(s, oneThird);
    }
    return x;
}
