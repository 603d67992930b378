#pragma once

#include <cstdint>

// Signed 32.32 fixed-point number in one 64-bit integer. Star-system
// generation relies on every rounding rule here bit for bit: products and
// quotients work on sign and magnitude and truncate towards zero, and
// overflow wraps silently.
class fixed {
public:
    int64_t v = 0;

    constexpr fixed() = default;
    // From the raw value.
    constexpr explicit fixed(int64_t raw) : v(raw) {}
    // numerator / denominator; the denominator must not be 0.
    constexpr fixed(int64_t numerator, int64_t denominator) : v(FromFraction(numerator, denominator).v) {}

    static constexpr fixed FromInt(int64_t n) { return fixed(int64_t(uint64_t(n) << 32)); }
    static constexpr fixed FromFraction(int64_t numerator, int64_t denominator) {
        const int64_t shifted = int64_t(uint64_t(numerator) << 32);
        // The one quotient that overflows 64 bits wraps instead of trapping.
        if (shifted == INT64_MIN && denominator == -1)
            return fixed(INT64_MIN);
        return fixed(shifted / denominator);
    }
    // Truncates towards zero; values outside the range saturate, NaN gives 0.
    static fixed FromDouble(double d);

    double AsDouble() const { return double(v) * (1.0 / 4294967296.0); }
    float AsFloat() const { return float(AsDouble()); }

    friend constexpr fixed operator+(fixed a, fixed b) {
        return fixed(int64_t(uint64_t(a.v) + uint64_t(b.v)));
    }
    friend constexpr fixed operator-(fixed a, fixed b) {
        return fixed(int64_t(uint64_t(a.v) - uint64_t(b.v)));
    }
    constexpr fixed operator-() const { return fixed(int64_t(0 - uint64_t(v))); }
    friend fixed operator*(fixed a, fixed b);
    friend fixed operator/(fixed a, fixed b);
    fixed& operator+=(fixed b) { return *this = *this + b; }
    fixed& operator-=(fixed b) { return *this = *this - b; }
    fixed& operator*=(fixed b) { return *this = *this * b; }
    fixed& operator/=(fixed b) { return *this = *this / b; }

    friend constexpr auto operator<=>(fixed a, fixed b) = default;

    // Product of two 16.48 values.
    static int64_t MulHi48(int64_t a, int64_t b);
    // Cube root of a 16.48 value by 48 Newton steps, as a 16.48 value.
    static int64_t CubeRootOf(int64_t v);
};
