// The saw stack: up to nine band-limited saws around the voice frequency, spread in cents
// and panned across the stereo field, with a blend toward a pulse, plus the sub and white
// noise.
#pragma once

#include "engine/math/fast_log2.h"
#include "engine/math/rng.h"
#include "engine/math/rng_run.h"
#include "engine/saw/saw.h"
#include "engine/math/sine_table.h"
#include "engine/osc/voice_osc_state.h"
#include "engine/voice/voice_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// Per-position constants, position j = 0..8 from the lowest to the highest saw.
inline constexpr float kSawOffset[kSawStackSize] = {-1.0f, -0.72f, -0.47f, -0.22f, 0.0f, 0.22f, 0.47f, 0.72f, 1.0f};
inline constexpr float kSawGain[kSawStackSize] = {0.86f, 0.86f, 0.86f, 0.86f, 0.62f, 0.86f, 0.86f, 0.86f, 0.86f};
inline constexpr float kSawLeft[kSawStackSize] = {1.0f, 0.195f, 0.924f, 0.556f, 0.707f, 0.831f, 0.383f, 0.981f, 0.0f};
inline constexpr float kSawRight[kSawStackSize] = {0.0f, 0.981f, 0.383f, 0.831f, 0.707f, 0.556f, 0.924f, 0.195f, 1.0f};

// Slots of four saws that a stack's saws fill.
inline constexpr int kSawSlots = (kSawStackSize + 3) / 4;

// What one render call needs, fixed for the call.
struct SawStackSettings {
    int count = 1;                    // saws that play: 1, 3, 5, 7 or 9
    int positions[kSawStackSize] = {4}; // the positions that play, ascending
    float gain = 2.25f;               // sqrt(9 / count), x 0.75 for a lone saw
    double rate = 48000.0;            // internal rate, Hz
    double samplePeriod = 1.0 / 48000.0; // 1 / rate, s: a saw's step is a product, not a division
    double harmonicCeilingHz = 24000.0; // no saw partial may lie above it
    double bandScale = 1024.0 / 24000.0; // 1024 / harmonicCeilingHz (sawBandRatio)
    // The k-th playing saw's kSawOffset and its weight in each channel of the mix (gain x
    // kSawGain x kSawLeft or kSawRight).
    float offset[kSawStackSize] = {};
    float left[kSawStackSize] = {2.25f * kSawGain[4] * kSawLeft[4]};
    float right[kSawStackSize] = {2.25f * kSawGain[4] * kSawRight[4]};
    // The same weights four saws to a slot, saw 4s + m in place m of slot s and again in place
    // m + 4 (the form of the reads' rows), 0 past the last saw: for a voice whose saws play
    // side by side.
    int slots = 1; // (count + 3) / 4
    alignas(32) float slotLeft[kSawSlots][8] = {};
    alignas(32) float slotRight[kSawSlots][8] = {};
};

// sawCount is clamped to 1..9; pairs of counts share a layout (1-2 one saw, 3-4 three, ...).
SawStackSettings sawStackSettings(int32_t sawCount, double rate, uint32_t oversampling);

// The widest saw sits up to 3.2 x the detune above the voice (a full detune bloom): how far
// a cent of detune widens the band, as a share of the voice frequency.
inline constexpr double kSawDetuneWidening = 0.0006 * 3.2;

// 1024 over the harmonics that fit below the ceiling for the most detuned saw (at least 1):
// 2^(band level / 4).
inline double sawBandRatio(double frequencyHz, double harmonicCeilingHz, float detuneCents)
{
    const double widest = std::max(frequencyHz * (1.0 + std::fabs(detuneCents) * kSawDetuneWidening), 1.0);
    return std::min(widest * (1024.0 / harmonicCeilingHz), 1024.0);
}

// How far above level 0 (1024 harmonics) the saws must be read, in quarter octaves, so
// that the highest partial of the most detuned saw stays below the ceiling. The stack
// reads the table one level higher still.
inline float sawBandLevel(double frequencyHz, double harmonicCeilingHz, float detuneCents)
{
    return static_cast<float>(4.0 * log2Fast(sawBandRatio(frequencyHz, harmonicCeilingHz, detuneCents)));
}

// The noise sounds while its level is above this.
inline constexpr float kNoiseGate = 0.001f;

// One sample of white noise for both channels, each from one draw of rng, left first. The
// renderer draws it for each voice whose stack sounds noise, in voice order.
inline StereoSample drawNoise(Rng& rng)
{
    const float left = noiseFromDraw(next(rng));
    return {left, noiseFromDraw(next(rng))};
}

// The stacks of the voices of a call over count samples (at most kRunLength), side by side,
// from their rows: lane m, when states[m] holds a voice, from lane m of the rows into lane m
// of out[k], with its sub (from the sine table) and its noise. The lanes of samples a voice
// does not sound, and those without a voice, hold nothing of use; a voice's state is left as
// its last sample leaves it. The voices of a call share the detune, pulse, sub and noise
// levels of the rows, the pulse sounding over the samples of the voice that sounds longest.
// With the same voices beside it, a voice's samples and state are the same, to the bit,
// however its samples are split into calls. Beside other voices its phases and sub are the
// same and its samples differ by rounding alone: one or two voices play their saws side by
// side, more play a lane each (in groups of eight in the AVX-512 build), and the sums across
// saws go in another order.
void renderSawStacks(VoiceOscillatorState* const (&states)[voiceCount], const OscillatorInputRows& rows,
                     const SawTables& tables, const SineTable& sine, const SawStackSettings& settings, size_t count,
                     StereoLanes* out);

// The same for voices[0 .. voiceTotal) (1 to voiceCount) over any count of samples, their
// inputs as records: voice m in lane m, the levels they share taken from the last voice that
// sounds at each sample.
void renderSawStacks(const OscillatorLane* voices, int voiceTotal, const SawTables& tables, const SineTable& sine,
                     const SawStackSettings& settings, size_t count, StereoLanes* out);

// One voice's stack over count consecutive samples, sample i from in[i] into out[i]: a call
// of renderSawStacks with this voice alone.
void renderSawStackRun(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                       const SawStackSettings& settings, const VoiceOscillatorInputs* in, size_t count,
                       StereoSample* out);

// One sample of one voice's stack: a run of one.
StereoSample renderSawStack(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                            const SawStackSettings& settings, const VoiceOscillatorInputs& in);

// One control-interval step of the nine detune walks: a walk within 0.05 cent of its
// target draws a new target in [low, high] from rng (in position order), then every walk
// moves 2 % of the way to its target.
void advanceSawWalks(VoiceOscillatorState& state, Rng& rng, float lowCents, float highCents);

} // namespace zembrik::dsp
