// The sample rates the library accepts.
#pragma once

namespace zembrik::dsp {

// Buffer lengths, coefficients and windows all follow the rate, so a non-finite, zero,
// negative or absurd rate (a host error or a corrupted value) must not reach them: the
// engine and the effects then stay unprepared and render nothing.
inline constexpr double kLowestSampleRateHz = 1000.0;
inline constexpr double kHighestSampleRateHz = 1000000.0;

inline bool isUsableSampleRate(double rateHz)
{
    return rateHz >= kLowestSampleRateHz && rateHz <= kHighestSampleRateHz; // false for NaN
}

} // namespace zembrik::dsp
