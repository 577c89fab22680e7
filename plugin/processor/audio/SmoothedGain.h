#pragma once

#include <cmath>

namespace zembrik2 {

// Moves `smoothed` toward `target` by 0.002 of the difference per sample, landing on it once
// closer than 0.0001, and scales the samples by it; nothing to do while both are 1.
inline void applySmoothedGain(float* left, float* right, int numSamples, float target, float& smoothed)
{
    if (target == 1.0f && smoothed == 1.0f)
        return;
    for (int i = 0; i < numSamples; ++i) {
        smoothed += (target - smoothed) * 0.002f;
        if (std::abs(target - smoothed) < 0.0001f)
            smoothed = target;
        left[i] *= smoothed;
        right[i] *= smoothed;
    }
}

} // namespace zembrik2
