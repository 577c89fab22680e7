// The built-in stereo echo: two circular lines, a smoothed tempo-synced time, a tone
// low-pass on the taps, a 150 Hz high-pass in the feedback path and a ping-pong cross-feed.
#pragma once

#include "zembrik_dsp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembrik::dsp {

// The controls of one process call. Each is replaced only by a finite argument, so a NaN
// or infinite value from the caller keeps the last good one.
struct DelayControls {
    float mix = 0.0f;         // wet level; below 0.0005 (and faded out) the delay is bypassed
    float timeSeconds = 0.0f; // echo time, smoothed per sample
    float feedback = 0.0f;    // used clamped 0..0.92
    float pingPong = 0.0f;    // 0 independent channels .. 1 full ping-pong, used clamped 0..1
    float toneHz = 18000.0f;  // tap low-pass corner, used clamped 200..18000 Hz
};

// Delay line length in samples for a usable rate: a little over 4.1 s.
uint32_t delayLineLength(double rateHz);

// One stereo echo: its lines and everything it carries from block to block.
struct Delay {
    std::vector<float> lineLeft;  // empty until a usable sample rate is set
    std::vector<float> lineRight;
    double sampleRate = 48000.0;
    uint32_t writeIndex = 0;
    float smoothedTime = -1.0f; // seconds; negative: not yet set, the next block jumps to its time
    float toneStateLeft = 0.0f;  // tone low-pass of the taps
    float toneStateRight = 0.0f;
    float lowStateLeft = 0.0f;   // 150 Hz low-pass; its difference from the tone state is the
    float lowStateRight = 0.0f;  // high-passed feedback
    float smoothedMix = 0.0f;
    // The input enters the lines through a fade: it opens over a few milliseconds when the
    // delay comes back from its bypass and closes when the mix goes to zero, so that neither
    // the first echo nor the last one starts or stops with an edge. inputOpen counts the
    // samples of the fade done, up to its length (fully open).
    uint32_t inputOpen = 0;
    bool linesUntouched = true; // nothing written since the lines were cleared
    DelayControls controls;
};

// Sizes and clears the lines for rateHz; an unusable rate leaves the delay as new (unsized).
// An unchanged rate clears in place without allocating.
void setSampleRate(Delay& delay, double rateHz) noexcept;

// Adds the echo to left and right in place; the arguments are the caller's raw controls.
void process(Delay& delay, float* left, float* right, std::size_t n,
             const DelayControls& arguments) noexcept;

} // namespace zembrik::dsp

// The opaque Delay handle of the flat interface is the delay itself.
struct Delay : zembrik::dsp::Delay {};
