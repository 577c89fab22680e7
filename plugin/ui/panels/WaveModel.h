// The wave view's model of the built-in engine: one clean cycle of the current sound,
// made from its spectrum (sawtooth to square, two-operator phase modulation, vowel
// formants, the wavetable oscillators), with the sub octave, the band limit and the voice's
// low-pass filter applied.
#pragma once

#include "wavetables/Wavetable.h"

#include <array>
#include <complex>
#include <vector>

namespace zembrik2ui {

inline constexpr int modelHarmonics = 96;

// Entry k is harmonic k (entry 0 is not used): cos and -sin amplitudes as real and imaginary.
using CycleSpectrum = std::array<std::complex<double>, modelHarmonics + 1>;

// Sums the harmonics into out (resized to 256 points) with Lanczos smoothing, so the
// truncated series does not ring; returns the largest absolute sample.
float resynthesizeCycle(const CycleSpectrum& spectrum, std::vector<float>& out);

// One wavetable oscillator that is on: its table (may be null), level 0..1 and the
// position 0..1 the engine reads its frames at.
struct ModelOscillator {
    zembrik2::wt::WavetablePtr table;
    float level = 0.0f;
    float position = 0.0f;
};

// What the model needs of the sound, the engine and the lowest voice.
struct ModelInputs {
    int type = 0;                // 0 saw to square, 1 phase modulation, 2 vowel, 3 wavetables
    double sampleRate = 48000.0;
    double frequency = 110.0;    // Hz of the voice
    float sub = 0.0f;            // sub-oscillator level
    float shape = 0.0f;          // 0 sawtooth; towards 1 the even harmonics vanish
    float vowel = 0.0f;          // 0..1 across A, O, U
    float cutoff = 0.0f;         // Hz; 0 or below: no filter
    float damping = 1.8f;        // of the two-pole low-pass
    float index1 = 0.0f, index2 = 0.0f, level2 = 0.0f; // the voice's modulation indices, second operator level
    float ratio1 = 1.0f, ratio2 = 1.0f;                // the sound's modulator frequency ratios
    float partial2 = 0.0f, partial3 = 0.0f;            // the sound's sine partials at 2 and 3 x
    std::vector<ModelOscillator> oscillators;          // the oscillators that are on
};

// One cycle (two with the sub octave, whose count it returns) normalised so the louder of
// the filtered and unfiltered cycles peaks at 1; 0 when the model has nothing to show.
int modelCycle(const ModelInputs& in, std::vector<float>& cycle, std::vector<float>& scratch);

} // namespace zembrik2ui
