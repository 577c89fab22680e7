// The vowel filter: three parallel band-pass formant filters, swept between the vowels
// "a" (0), "e" (0.5) and "i" (1) by a slowly wobbling vowel position.
#pragma once

#include "voice_osc_state.h"

#include <cstddef>

namespace zembrik::dsp {

inline constexpr int kFormants = 3;

// Coefficients of the three state-variable band-passes for one render call.
struct VowelFilter {
    float a1[kFormants] = {1.0f, 1.0f, 1.0f};
    float a2[kFormants] = {};
    float a3[kFormants] = {};
    float weight[kFormants] = {}; // damping x formant gain: the band-pass at unity peak gain, scaled
};

// Advances the engine's vowel sweep (a 0.11 Hz sine, phase in cycles) over a call of
// sampleCount samples and returns the vowel position it gives: vowel + 0.06 x the sweep,
// clamped to 0..1 (a NaN vowel counts as 0).
float advanceVowelSweep(double& sweepPhase, float vowel, size_t sampleCount, double rate);

// The formants at a vowel position, interpolated between the two neighbouring vowels.
VowelFilter vowelFilterAt(float position, double rate);

// Filters one stereo sample; state is the voice's vowelState.
StereoSample applyVowelFilter(const VowelFilter& filter, float (&state)[12], StereoSample in);

} // namespace zembrik::dsp
