/*
 * Turns time spent in audio callbacks into a smoothed percent-of-real-time load and a held peak.
 */
#include "processor/audio/CpuMeter.h"

#include <cmath>

namespace zembrik2 {

void CpuMeter::measure(std::chrono::steady_clock::time_point start, int numSamples, double rate,
                       std::atomic<float>& load, std::atomic<float>& peak)
{
    if (numSamples < 1 || rate <= 0.0)
        return;
    busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    audioSeconds += numSamples / rate;
    // Short blocks accumulate until 10 ms of audio is reached; then 2 ms busy over 10 ms of audio
    // reads 20%.
    if (audioSeconds < 0.01)
        return;

    const auto reading = static_cast<float>(100.0 * busySeconds / audioSeconds);
    const double audio = audioSeconds;
    busySeconds = 0.0;
    audioSeconds = 0.0;
    // Smooths the load with a half-second time constant of audio.
    smoothedLoad += (reading - smoothedLoad) * static_cast<float>(1.0 - std::exp(-2.0 * audio));
    if (reading >= heldPeak) {
        heldPeak = reading;
        peakHoldSeconds = 0.0;
    } else {
        peakHoldSeconds += audio;
        // After 2 s without a new high, the peak decays toward the reading with a one-second time
        // constant.
        if (peakHoldSeconds > 2.0)
            heldPeak += (reading - heldPeak) * static_cast<float>(1.0 - std::exp(-audio));
    }
    load = smoothedLoad;
    peak = heldPeak;
}

} // namespace zembrik2
