#include "sound/Limiter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "sound/Voices.h"

namespace Sound {

void Limiter::Process(const float* mix, float master, int16_t* out, int n) {
    // What is left of the gain's shortfall after one frame of release.
    static const double keep = std::exp(-1.0 / (double(limiterReleaseSeconds) * outputRate));
    const double ceiling = limiterCeiling;
    for (int i = 0; i + 1 < n; i += 2) {
        // An overflowing sum is held at the largest float, so that the gain
        // that scales it down stays a number.
        const float left = std::clamp(mix[i] * master, -FLT_MAX, FLT_MAX);
        const float right = std::clamp(mix[i + 1] * master, -FLT_MAX, FLT_MAX);
        // Under a step of the last bit the gain is 1 again: a gain just
        // below 1 would take one off every sample it truncates.
        m_shortfall *= keep;
        if (m_shortfall < 1.0 / 32768)
            m_shortfall = 0;
        double gain = 1.0 - m_shortfall;
        const double peak = std::max(std::fabs(left), std::fabs(right));
        if (peak * gain > ceiling) {
            gain = ceiling / peak;
            m_shortfall = 1.0 - gain;
        }
        out[i] = int16_t(std::clamp(left * gain, -ceiling, ceiling));
        out[i + 1] = int16_t(std::clamp(right * gain, -ceiling, ceiling));
    }
}

} // namespace Sound
