// The vowel filter: three parallel band-pass formant filters, swept between the vowels
// "a" (0), "e" (0.5) and "i" (1) by a slowly wobbling vowel position.
#pragma once

#include "engine/osc/voice_osc_state.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr int kFormants = 3;

// Coefficients of the three state-variable band-passes for one render call.
struct VowelFilter {
    float a1[kFormants] = {1.0f, 1.0f, 1.0f};
    float a2[kFormants] = {};
    float a3[kFormants] = {};
    float weight[kFormants] = {}; // damping x formant gain: the band-pass at unity peak gain, scaled
};

// Advances the engine's vowel sweep (a 0.11 Hz sine, phase in cycles) over sampleCount
// samples and returns the vowel position it gives: vowel + 0.06 x the sweep, clamped to 0..1
// (a NaN vowel counts as 0).
float advanceVowelSweep(double& sweepPhase, float vowel, size_t sampleCount, double rate);

// The formants at a vowel position, interpolated between the two neighbouring vowels.
VowelFilter vowelFilterAt(float position, double rate);

// The coefficients follow the sweep every kVowelUpdateInterval internal samples, on a grid
// counted across render calls: changed once per call, they stepped at the host's block rate
// and put sidebands around every line, the louder the longer the host's blocks.
inline constexpr uint32_t kVowelUpdateInterval = 32;

// The engine's vowel sweep and the coefficients it gives.
struct VowelSweep {
    double phase = 0.0;        // the 0.11 Hz sweep, cycles
    uint32_t untilUpdate = 0;  // samples before the next update; 0: at the next sample
    float position = 0.0f;     // the vowel position of the coefficients
    VowelFilter filter;        // the coefficients in use
};

// One sample of the vowel mode: when an update falls due, the sweep moves on by an interval
// and the coefficients follow it for the setting `vowel`. True when they changed.
bool stepVowelSweep(VowelSweep& sweep, float vowel, double rate);

// Filters one stereo sample; state is the voice's vowelState.
StereoSample applyVowelFilter(const VowelFilter& filter, float (&state)[12], StereoSample in);

} // namespace zembrik::dsp
