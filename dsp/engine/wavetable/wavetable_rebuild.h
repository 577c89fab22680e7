// When a voice's wavetable cycle is rebuilt, and the rebuild itself. A rebuild (an
// interpolation, a morph and an inverse FFT) is the expensive step of a wavetable
// oscillator, so it runs only at call set-up: at once for a new table, and at most once per
// 384 samples for changes of frame position, morph or harmonic limit.
#pragma once

#include "engine/wavetable/slot_table.h"
#include "engine/wavetable/wave.h"
#include "engine/wavetable/wavetable_osc_state.h"
#include "engine/wavetable/wavetable_warp.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// Moves of the frame position or the morph amount up to kRebuildTolerance do not count;
// parameter changes rebuild at most once per kRebuildSpacing internal samples.
inline constexpr float kRebuildTolerance = 0.0015f;
inline constexpr int32_t kRebuildSpacing = 384;

// What a cycle is built from, apart from the table.
struct CycleRecipe {
    float frame = 0.0f;       // position 0..1 after motion
    int32_t morph = 0;        // morph mode as set (unknown modes build like Off)
    float morphAmount = 0.0f;
    int32_t limit = 1;        // harmonic limit, a power of two 1..1024
};

// The highest harmonic a voice's cycle may keep so that nothing aliases: the largest power
// of two (1..1024) that keeps harmonics below ceilingHz (half the internal rate: partials
// between the host's Nyquist frequency and the decimator's stop band fold back above
// 20 kHz), taking the transposition `ratio`, the unison spread (`detuneSemitones` of the
// outermost member, with margin) and the warp's brightening into account. frequencyHz is
// the voice's frequency without drift.
int32_t harmonicLimit(double frequencyHz, float ratio, float detuneSemitones, const PhaseWarp& warp,
                      double ceilingHz);

// Adds a call's samples to the count since the last rebuild. The count stops at the largest
// int32, which still means "long ago", rather than overflowing after hours of sound (about
// seven at 44.1 kHz rendered at twice the rate) and then blocking every later rebuild.
void countSamplesSinceBuild(VoiceOscState& state, size_t samples);

// Whether the cycle must be rebuilt for the table of `generation` and `recipe`.
bool cycleNeedsRebuild(const VoiceOscState& state, uint64_t generation, const CycleRecipe& recipe);

// Whether `state` holds the cycle built from the table of `generation` and `recipe` (with the
// same oscillator's morph seed): a build is a pure function of these, so another voice that
// needs that cycle can copy it instead of building it again.
bool holdsCycleOf(const VoiceOscState& state, uint64_t generation, const CycleRecipe& recipe);

// Rebuilds the cycle from `table` (which must hold frames) with the morph seed of the
// oscillator; the cycle that played so far becomes the crossfade source. `twin`, when not
// null, is the same oscillator of another voice that already holds this cycle
// (holdsCycleOf): the cycle is copied from it, sample for sample what a build would give.
void rebuildCycle(VoiceOscState& state, CycleBuilder& builder, const TableRef& table, const CycleRecipe& recipe,
                  uint32_t seed, const VoiceOscState* twin = nullptr);

// Drops the voice's cycle of a table that is gone: the oscillator falls silent and the next
// table it gets starts as on a fresh voice.
void forgetCycle(VoiceOscState& state);

// Returns the state to that of a freshly built voice, unison phases included.
void clearOscState(VoiceOscState& state);

} // namespace zembrik::dsp
