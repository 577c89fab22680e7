#pragma once

#include <atomic>
#include <chrono>

namespace zembrik2 {

// The share of real time the audio callback takes, smoothed, with a peak held for two
// seconds. Audio thread only; it publishes into the two atomics the editor reads.
class CpuMeter {
public:
    // At the end of a block of `numSamples` at `rate` that began at `start`.
    void measure(std::chrono::steady_clock::time_point start, int numSamples, double rate,
                 std::atomic<float>& load, std::atomic<float>& peak);

private:
    float smoothedLoad = 0.0f;
    float heldPeak = 0.0f;
    double peakHoldSeconds = 0.0;
    double busySeconds = 0.0;  // time spent in the callback since the last reading
    double audioSeconds = 0.0; // audio rendered meanwhile
};

} // namespace zembrik2
