// The final stage of the output: a soft-knee 2:1 compressor driven by a stereo peak
// envelope, then a peak limiter with 2 ms lookahead and a clip at the ceiling.
#pragma once

#include "zembrik_dsp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembrik::dsp {

constexpr float kDynamicsCeiling = 0.912f; // the output never leaves -0.912..0.912

// Lookahead in samples at rateHz: 2 ms, at least 1 (also for a rate the stage cannot run at).
int lookaheadSamples(double rateHz);

// The compressor's gain reduction in dB for a detector level in dB over the -3 dBFS
// threshold: ratio 2:1 with a 6 dB wide soft knee.
float compressorReductionDb(float levelOverThresholdDb);

// The dynamics stage: its lookahead buffers, detector and gains.
struct Dynamics {
    std::vector<float> delayLeft;  // the compressed signal, lookahead + 1 slots; empty until
    std::vector<float> delayRight; // a usable sample rate is set
    std::vector<float> peakWindow; // per slot the larger magnitude of the two channels (NaN as 0)
    double sampleRate = 48000.0;
    uint32_t lookahead = 72;       // samples
    uint32_t writeIndex = 0;
    float envelope = 0.0f;         // detector level
    float compressorGain = 1.0f;
    float limiterGain = 1.0f;
    // One-pole coefficients exp(-1 / (time constant x rate)).
    float envelopeAttack = 0.0f;
    float envelopeRelease = 0.0f;
    float limiterAttack = 0.0f;
    float limiterRelease = 0.0f;
};

// Sizes the lookahead, resets the detector and both gains and computes the time
// constants; an unusable rate leaves the stage as new (unsized, passing audio untouched).
// An unchanged rate clears in place without allocating.
void setSampleRate(Dynamics& dynamics, double rateHz) noexcept;

// Processes left and right in place and returns the block's largest gain reduction in dB
// (0 or more); 0 without touching the audio while the stage is unsized.
float process(Dynamics& dynamics, float* left, float* right, std::size_t n) noexcept;

} // namespace zembrik::dsp

// The opaque Dynamics handle of the flat interface is the dynamics itself.
struct Dynamics : zembrik::dsp::Dynamics {};
