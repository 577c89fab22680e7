/*
 * Counts how long the output has stayed silent across consecutive blocks with nothing to play; an
 * audible or busy block restarts the count.
 */
#include "processor/audio/IdleSleep.h"

#include <algorithm>

namespace zembrik2 {

void IdleSleep::heard(float peakLeft, float peakRight, int numSamples, double rate)
{
    constexpr float silentPeak = 0.00001f;
    if (candidate && peakLeft < silentPeak && peakRight < silentPeak)
        silentSeconds += numSamples / std::max(rate, 1.0);
    else
        silentSeconds = 0.0;
}

} // namespace zembrik2
