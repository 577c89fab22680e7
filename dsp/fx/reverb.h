// The built-in stereo reverb: input filters, a mono pre-delay, two chains of four allpass
// diffusers (one per side) and an eight-line feedback delay network with modulated, damped
// lines, a Householder feedback matrix and line gains set from a decay time.
#pragma once

#include "zembrik_dsp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembrik::dsp {

constexpr ReverbParams kDefaultReverbParams{1.0f, 3.8f, 0.022f, 20.0f, 20000.0f, 0.6f};
constexpr int kReverbLineCount = 8;
constexpr int kDiffusersPerSide = 4;

// A Schroeder allpass over one circular buffer.
struct DiffuserAllpass {
    std::vector<float> buffer;
    uint32_t index = 0;
};

// A value that follows its setting through two one-pole stages in turn (critically damped):
// it sets off and arrives with no speed, so that a move never turns what follows it with a
// corner. In double, so that rounding never stalls the last steps of a glide.
struct Glide {
    double leading = 0.0; // the first stage, which follows the setting
    double value = 0.0;   // the second, which follows the first
};

// One line of the feedback delay network.
struct NetworkLine {
    std::vector<float> buffer; // 2 x base length + 64 samples
    uint32_t writeIndex = 0;
    float baseLength = 0.0f;   // samples at size 1
    float gain = 1.0f;         // per pass, from the decay time
    float gainStep = 0.0f;     // per sample, while the gain moves with a glide
    float dampingState = 0.0f; // one-pole low-pass of the line's output
    float phase = 0.0f;        // modulation phase in cycles, 0..1
    float phaseIncrement = 0.0f;
};

// Buffer lengths in samples for a usable rate.
uint32_t preDelayLineLength(double rateHz);
uint32_t diffuserLength(int side, int stage, double rateHz); // side 0 left, 1 right
uint32_t networkBaseLength(int line, double rateHz);

// One stereo reverb: its buffers, filter states and settings.
struct Reverb {
    std::vector<float> preDelayLine; // empty until a usable sample rate is set
    uint32_t preDelayIndex = 0;
    std::array<DiffuserAllpass, kDiffusersPerSide> diffusersLeft;
    std::array<DiffuserAllpass, kDiffusersPerSide> diffusersRight;
    std::array<NetworkLine, kReverbLineCount> lines;
    double sampleRate = 44100.0;
    float lowPassLeft = 0.0f; // input filter states
    float lowPassRight = 0.0f;
    float highPassLeft = 0.0f;
    float highPassRight = 0.0f;
    ReverbParams params = kDefaultReverbParams;
    float smoothedPreDelay = 0.0f; // pre-delay in samples, plus 1
    // The size and the decay time (seconds, within 0.1..30) glide toward their settings.
    Glide smoothedSize{1.0, 1.0};
    Glide smoothedDecay{kDefaultReverbParams.decay, kDefaultReverbParams.decay};
    uint32_t gainAimIn = 0;   // samples until the gains next take aim at those of the glides
    bool linesCleared = true; // nothing processed since the buffers were cleared
};

// Sizes and clears every buffer and restores the default parameters; an unusable rate
// leaves the reverb as new (unsized: it then writes silence). An unchanged rate clears in
// place without allocating.
void setSampleRate(Reverb& reverb, double rateHz) noexcept;

// Takes the finite fields of params (a non-finite field keeps its value). The size and the
// decay time glide to theirs over the blocks that follow, the line gains with them.
void setParams(Reverb& reverb, const ReverbParams& params) noexcept;

// Sets every line's gain from the current decay time and size, at rest.
void computeGains(Reverb& reverb) noexcept;

// Writes the wet signal of n input samples into the outputs, which must not overlap the
// inputs or each other.
void process(Reverb& reverb, const float* inLeft, const float* inRight, float* outLeft,
             float* outRight, std::size_t n) noexcept;

} // namespace zembrik::dsp

// The opaque Reverb handle of the flat interface is the reverb itself.
struct Reverb : zembrik::dsp::Reverb {};
