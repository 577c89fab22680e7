// The voice filter: a trapezoidal state-variable filter on both channels, low-pass,
// band-pass or high-pass, whose damping follows the resonance setting.
#pragma once

#include "voice.h"

#include <cstdint>

namespace zembrik::dsp {

enum VoiceFilterType : int32_t { filterLowPass = 0, filterBandPass = 1, filterHighPass = 2 };

// Damping of the voice filter for a resonance 0..1: 1 / (0.55 + 11.45 r^2).
float filterDamping(float resonance);

// Computes the voice filter coefficients for a cutoff in Hz, held within 20 Hz and
// 0.45 x rate, and stores the cutoff used.
void setVoiceFilter(Voice& voice, float cutoffHz, float damping, double rate);

// One sample of the filter on both channels, with the coefficients last set. Any other type
// than band-pass or high-pass is a low-pass.
StereoSample runVoiceFilter(Voice& voice, StereoSample x, int32_t type, float damping);

} // namespace zembrik::dsp
