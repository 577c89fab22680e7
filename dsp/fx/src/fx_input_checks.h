// Checks the built-in effects apply to the values their callers hand them.
#pragma once

#include <cmath>

namespace zembrik::dsp {

// The sample rates the effects size their buffers for. Buffer lengths grow with the rate, so
// a non-finite, zero, negative or absurd rate (a host error or a corrupted value) must not
// reach the sizing arithmetic: the effect is then left unsized and processes nothing.
constexpr double kLowestSampleRateHz = 1000.0;
constexpr double kHighestSampleRateHz = 1000000.0;

inline bool isUsableSampleRate(double rateHz)
{
    return rateHz >= kLowestSampleRateHz && rateHz <= kHighestSampleRateHz; // false for NaN
}

// Replaces a held control value with a caller's argument only when the argument is finite.
// A NaN or infinite control would otherwise stick in the smoothed state or hang a read loop.
inline void takeIfFinite(float& held, float argument)
{
    if (std::isfinite(argument))
        held = argument;
}

} // namespace zembrik::dsp
