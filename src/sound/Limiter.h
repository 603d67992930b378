#pragma once

// The last stage of the mix: scales the summed voices by the master volume
// and keeps the result below full scale. A frame whose louder channel would
// pass the ceiling (-1 dBFS) drops the gain at once to what brings it there;
// the gain then returns towards 1 with a time constant of 100 ms, and is 1
// again once it falls short of it by less than 1/32768. Both channels share
// the gain, so a sound does not move across. A mix that stays under the
// ceiling passes unchanged (truncated to 16 bits).
//
// Thread: used under the device lock, by the audio callback and by the reset
// when every sound stops.

#include <cstdint>

namespace Sound {

// 32768 x 10^(-1/20): -1 dBFS.
inline constexpr float limiterCeiling = 29204.0f;
inline constexpr float limiterReleaseSeconds = 0.1f;

class Limiter {
public:
    // Writes the n interleaved stereo samples of mix times master into out.
    void Process(const float* mix, float master, int16_t* out, int n);

private:
    double m_shortfall = 0.0; // 1 - the gain
};

} // namespace Sound
