// The share of real time the audio callback takes, smoothed, with a held peak.
#include "processor/Zembrik2Processor.h"

#include <cmath>

namespace zembrik2 {

void Zembrik2Processor::updateCpuMeter(std::chrono::steady_clock::time_point start, int numSamples)
{
    // A zero rate would divide by zero below.
    if (numSamples < 1 || currentRate <= 0.0)
        return;
    busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    audioSeconds += numSamples / currentRate;
    // Busy and audio time accumulate until at least 10 ms of audio has passed, so very short
    // blocks are averaged together.
    if (audioSeconds < 0.01)
        return;

    // For example, 2 ms busy for 10 ms of audio gives 20.
    const auto load = static_cast<float>(100.0 * busySeconds / audioSeconds);
    const double audio = audioSeconds;
    busySeconds = 0.0;
    audioSeconds = 0.0;
    // The coefficient depends on the elapsed audio time, not on the block count; 0.01 s moves
    // about 2% of the gap.
    smoothedLoad += (load - smoothedLoad) * static_cast<float>(1.0 - std::exp(-2.0 * audio));
    if (load >= heldPeak) {
        heldPeak = load;
        peakHoldSeconds = 0.0;
    } else {
        peakHoldSeconds += audio;
        // A lower load keeps the peak for 2 s of audio, after which the peak eases toward the
        // load.
        if (peakHoldSeconds > 2.0)
            heldPeak += (load - heldPeak) * static_cast<float>(1.0 - std::exp(-audio));
    }
    readouts.cpuLoad = smoothedLoad;
    readouts.cpuPeak = heldPeak;
}

} // namespace zembrik2
