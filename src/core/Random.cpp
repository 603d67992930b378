#include "core/Random.h"

#include "core/Lookup3.h"

#include <cmath>

Random Cv::rng;

void Random::seed(const uint32_t* words, size_t count) {
    const uint64_t h = hashword(words, count, 0);
    m_inc = Increment;
    // Equals the reference seeding: state 0, one step, add h, one step.
    m_state = h * Multiplier + 0x1a08ee1184ba6d32ULL;
    m_haveCachedNormal = false;
}

double Random::Normal(double mean, double stddev) {
    if (m_haveCachedNormal) {
        m_haveCachedNormal = false;
        return m_cachedNormal * stddev + mean;
    }
    // The double nearest 1 / (2^32 - 1), so u and v reach [-1, 1].
    constexpr double c = 1.0 / 4294967295.0;
    double u, v, s;
    do {
        const uint32_t o1 = Int32();
        const uint32_t o2 = Int32();
        u = 2.0 * (o1 * c) - 1.0;
        v = 2.0 * (o2 * c) - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_cachedNormal = v * f;
    m_haveCachedNormal = true;
    return u * f * stddev + mean;
}
