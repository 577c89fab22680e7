// Per-sample coefficients of exponential smoothers and decays, from times in seconds at a
// sample rate in hertz.
#pragma once

#include "common/math_constants.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

// The factor by which a one-pole smoother's distance to its target shrinks per sample:
// exp(-1 / (seconds x rate)), falling by 1/e over the time constant.
inline float onePoleDecay(double seconds, double rate)
{
    return static_cast<float>(std::exp(-1.0 / (seconds * rate)));
}

// The fraction of the way to its target a one-pole smoother moves per sample:
// 1 - onePoleDecay, worked out in double.
inline float onePoleCoefficient(double seconds, double rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

// The fraction a one-pole low-pass with a corner at cornerHz moves toward its input per
// sample: 1 - exp(-2 pi cornerHz / rate), worked out in float.
inline float onePoleCoefficientAtHz(float cornerHz, float rateHz)
{
    return 1.0f - std::exp(-kTwoPiFloat * cornerHz / rateHz);
}

// The factor per sample that falls by 60 dB over the given time; at least one sample long.
inline float sixtyDbMultiplier(double seconds, double rate)
{
    return static_cast<float>(std::exp(-kLn1000 / std::max(seconds * rate, 1.0)));
}

} // namespace zembrik::dsp
