// The built-in stereo chorus: each output adds three sine-modulated taps, taken alternately
// from the left and the right line, to its dry signal; the right taps run a sixth of a
// cycle behind the left ones.
#pragma once

#include "zembrik_dsp.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace zembrik::dsp {

// The controls of one process call. Each is replaced only by a finite argument.
struct ChorusControls {
    float amount = 0.0f;  // 0..1 wet amount; below 0.0005 (and faded out) the chorus is bypassed
    float depth = 0.0f;   // 0..1: modulation depth 0.8 ms .. 7 ms
    float rateHz = 0.0f;  // modulation rate
};

// Line length in samples for a usable rate: 60 ms plus four samples.
uint32_t chorusLineLength(double rateHz);

// One stereo chorus: its lines and everything it carries from block to block.
struct Chorus {
    std::vector<float> lineLeft; // empty until a usable sample rate is set
    std::vector<float> lineRight;
    double sampleRate = 48000.0;
    double lfoPhase = 0.0;       // cycles, 0..1, shared by all six taps
    // The modulation's turn per sample, sin and cos of 2 pi x the phase increment it was
    // worked out for; kept while the rate stays.
    double turnIncrement = 0.0;
    double turnSine = 0.0;
    double turnCosine = 1.0;
    uint32_t writeIndex = 0;
    float smoothedAmount = 0.0f;
    // A bypassed call leaves the lines stale: when the chorus comes back they are cleared and
    // the input enters them through a fade of a few milliseconds, so that the taps meet no
    // edge between old and new sound. inputOpen counts the samples of the fade done, up to
    // its length (fully open).
    uint32_t inputOpen = 0;
    bool linesStale = false;
    // The modulation depth in samples glides toward its setting instead of jumping, which moved
    // every tap at once; NaN until the first processed call takes its setting.
    float depthSamples = std::numeric_limits<float>::quiet_NaN();
    ChorusControls controls;
};

// Sizes and clears the lines and restarts the modulation; an unusable rate leaves the
// chorus as new (unsized). An unchanged rate clears in place without allocating.
void setSampleRate(Chorus& chorus, double rateHz) noexcept;

// Processes left and right in place; the arguments are the caller's raw controls.
void process(Chorus& chorus, float* left, float* right, std::size_t n,
             const ChorusControls& arguments) noexcept;

} // namespace zembrik::dsp

// The opaque Chorus handle of the flat interface is the chorus itself.
struct Chorus : zembrik::dsp::Chorus {};
