// 2:1 decimation of the oversampled render back to the host rate: a linear-phase
// half-band low-pass evaluated only at every second input sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr int kHalfbandTapCount = 64;  // h[0..63]; only the odd taps are non-zero

// The filter spans 127 input samples with a group delay of 63 input samples, i.e. 31.5
// host samples; the engine reports the rounded-up figure as its latency while it
// oversamples by 2.
inline constexpr uint32_t kHalfbandLatencyHostSamples = 32;

// Of each host sample's pair of input samples, the later ("odd") one meets the 64 odd
// taps and the earlier ("even") one only the centre tap. An output therefore needs the
// 63 odd and the 31 even input samples before its own pair.
inline constexpr int kHalfbandOddHistory = 63;
inline constexpr int kHalfbandEvenHistory = 31;
inline constexpr int kHalfbandPass = 64;  // host samples decimated per pass over the history

// One side of the symmetric impulse response. The centre tap is the constant 0.5 and is
// not stored; h[0] and every even entry are 0.
struct HalfbandCoefficients {
    float h[kHalfbandTapCount];
};

// Input of one channel split into its odd and even streams, oldest first. The first
// kHalfbandOddHistory and kHalfbandEvenHistory entries are the history kept between
// calls; the rest is room for one pass of new input. Cleared on construction.
struct HalfbandHistory {
    float odd[kHalfbandOddHistory + kHalfbandPass] = {};
    float even[kHalfbandEvenHistory + kHalfbandPass] = {};
};

// Kaiser-windowed (beta 10) half-band design, normalised to a DC gain of exactly 1.
HalfbandCoefficients designHalfband();

// Zeroes the history.
void clearHalfband(HalfbandHistory& history);

// Decimates 2 * hostSamples internal-rate samples (input) to hostSamples host-rate samples
// (output; must not overlap input). Each output is summed in a fixed order (first tap
// pair, centre, remaining pairs), so the result is the same whatever the block sizes and
// on every machine; several outputs are computed side by side in vector lanes.
// Allocation-free.
void halfbandDecimate(HalfbandHistory& history, const float* input, float* output, size_t hostSamples,
                      const HalfbandCoefficients& coefficients);

// Pushes the two internal-rate samples of one host sample (earlier first) and returns the
// filtered host-rate sample: halfbandDecimate of a single host sample.
float halfbandPush(HalfbandHistory& history, float earlier, float later,
                   const HalfbandCoefficients& coefficients);

} // namespace zembrik::dsp
