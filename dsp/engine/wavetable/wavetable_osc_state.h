// What one voice keeps for one of its three wavetable oscillators: the cycle it plays, the
// cycle it fades from, its unison phases and what the cycle was built from. A
// default-constructed state is the state of a freshly built voice.
#pragma once

#include "engine/wavetable/wave.h"

#include <array>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr int maxUnison = 16;

// A voice's cycle ends in copies of its first three samples (the first of them the build's
// guard sample), so that the four samples around any read are one load, at the wrap too.
inline constexpr int kCycleWrapGuard = 3;
inline constexpr int kPlayedCycleLength = kCycleLength + kCycleWrapGuard;
using PlayedCycle = std::array<float, kPlayedCycleLength>;

struct VoiceOscState {
    PlayedCycle cycle{};         // the cycle played now, wrap guard last
    PlayedCycle previousCycle{}; // the cycle before the last rebuild
    double unisonPhase[maxUnison] = {};  // phases 0..1 of the unison members, drawn at voice start
    uint64_t builtGeneration = 0;        // install generation of the table the cycle came from; 0: none
    float crossfade = 1.0f;              // 0..1, progress from previousCycle to cycle
    float builtFrame = -1.0f;            // frame position 0..1 the cycle was built at
    float builtMorphAmt = -1.0f;         // morph amount it was built with
    int32_t builtMorph = -1;             // morph mode it was built with
    int32_t builtLimit = -1;             // harmonic limit it was built with
    int32_t sinceBuild = 100000;         // internal samples since the last rebuild (saturates)
};

} // namespace zembrik::dsp
