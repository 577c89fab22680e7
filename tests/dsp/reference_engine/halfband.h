// 2:1 decimation of the oversampled render back to the host rate: a linear-phase
// half-band low-pass evaluated only at every second input sample.
#pragma once

#include <cstdint>

namespace zembrik::dsp {

inline constexpr int kHalfbandTapCount = 64;        // h[0..63]; only the odd taps are non-zero
inline constexpr int kHalfbandHistoryLength = 256;  // ring of input samples per channel

// The filter spans 127 input samples with a group delay of 63 input samples, i.e. 31.5
// host samples; the engine reports the rounded-up figure as its latency while it
// oversamples by 2.
inline constexpr uint32_t kHalfbandLatencyHostSamples = 32;

// One side of the symmetric impulse response. The centre tap is the constant 0.5 and is
// not stored; h[0] and every even entry are 0.
struct HalfbandCoefficients {
    float h[kHalfbandTapCount];
};

// Input history of one channel, cleared on construction. The write index always stays
// in 0..255.
struct HalfbandHistory {
    float samples[kHalfbandHistoryLength] = {};
    uint32_t writeIndex = 0;
};

// Kaiser-windowed (beta 10) half-band design, normalised to a DC gain of exactly 1.
HalfbandCoefficients designHalfband();

// Zeroes the history and the write index.
void clearHalfband(HalfbandHistory& history);

// Pushes the two internal-rate samples of one host sample (earlier first) and returns the
// filtered host-rate sample. Allocation-free, fixed cost of 33 multiplications.
float halfbandPush(HalfbandHistory& history, float earlier, float later,
                   const HalfbandCoefficients& coefficients);

} // namespace zembrik::dsp
