/*
 * Prints where the first non-finite sample in either channel appears, at most one line per call,
 * and only when the debug variable is set.
 */
#include "processor/audio/NanScan.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zembrik2 {

void scanForNonFinite(const char* stage, const float* left, const float* right, int numSamples)
{
    // The environment is read once, on the first call.
    static const bool enabled = std::getenv("ZEMBRIK_DEBUG_NAN") != nullptr;
    if (!enabled || numSamples <= 0)
        return;
    for (int i = 0; i < numSamples; ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) {
            std::printf("   NaN first seen after: %s (sample %d)\n", stage, i);
            return;
        }
    }
}

} // namespace zembrik2
