#pragma once

#include "core/Fixed.h"
#include "core/RefCounted.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// The one pseudo-random generator: PCG32 (XSH-RR output) with a fixed stream,
// seeded from an array of 32-bit words through lookup3's hashword. Equal seed
// words give equal sequences on every machine, and galaxy generation depends
// on that: the number of outputs each operation consumes and every range
// reduction are part of the contract. No locking: one thread at a time.
class Random : public RefCounted {
public:
    static constexpr uint64_t Multiplier = 0x5851f42d4c957f2dULL;
    static constexpr uint64_t Increment = 0x14057b7ef767814fULL;

    Random() { seed(0xabcd1234u); }
    explicit Random(uint32_t s) { seed(s); }
    Random(const uint32_t* words, size_t count) { seed(words, count); }

    void seed(uint32_t s) { seed(&s, 1); }
    void seed(const uint32_t* words, size_t count);

    // The next 32-bit output.
    uint32_t Int32() {
        const uint64_t old = m_state;
        m_state = old * Multiplier + m_inc;
        const uint32_t xorshifted = uint32_t(((old >> 18) ^ old) >> 27);
        const uint32_t rot = uint32_t(old >> 59);
        return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    }
    // Output mod n. n = 0 stands for the whole 32-bit span: the output itself.
    uint32_t Int32(uint32_t n) {
        const uint32_t o = Int32();
        return n ? o % n : o;
    }
    // min + output mod (max - min + 1) in 32-bit arithmetic; a range that
    // wraps to 0 (the whole span) gives min + output.
    int32_t Int32(int32_t min, int32_t max) {
        const uint32_t range = uint32_t(max) - uint32_t(min) + 1u;
        const uint32_t o = Int32();
        return int32_t(uint32_t(min) + (range ? o % range : o));
    }
    // In [0, 1): output x 2^-32.
    double NextUnit() { return Int32() * (1.0 / 4294967296.0); }
    double Double(double min, double max) { return NextUnit() * (max - min) + min; }
    // A fixed whose raw value is the output: [0, 1).
    fixed Fixed() { return fixed(int64_t(Int32())); }
    // Product of max(n, 1) Fixed() draws with the truncating multiply.
    fixed NFixed(int n) {
        fixed x = Fixed();
        for (int i = 1; i < n; ++i)
            x = x * Fixed();
        return x;
    }
    // Normal deviate by Marsaglia's polar method; every second call returns
    // the cached partner without drawing.
    double Normal(double mean, double stddev);

private:
    uint64_t m_inc = Increment;
    uint64_t m_state = 0x4d595df4d0f33173ULL;
    bool m_haveCachedNormal = false;
    double m_cachedNormal = 0.0;
};

namespace Cv {
// The application-wide generator for choices that need not repeat between
// runs; seeded with 0xabcd1234 before main, reseeded from the clock at start-up.
extern Random rng;
} // namespace Cv
