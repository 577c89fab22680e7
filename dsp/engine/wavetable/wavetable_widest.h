// The wavetable oscillators' longest elementwise steps in an AVX-512 build, two groups of
// eight lanes at a time, for the AVX2 build to hand them to where the CPU has one
// (useWidestBuild). Every lane takes the same steps as in the AVX2 build. The groups come as
// floats, eight to a group: no vector crosses between the builds.
#pragma once

#include "common/vector_types.h"
#include "engine/voice/voice.h"
#include "engine/wavetable/wavetable_osc_state.h"
#include "engine/wavetable/wavetable_warp.h"

#include <cstddef>

namespace zembrik::dsp {

// warpPositions (wavetable_warp_run.h) of count groups.
void warpPositionsWidest(const PhaseWarp& warp, float* position, size_t count);

// readValues (wavetable_reads.h) of n samples of groupsPerSample groups.
void readValuesWidest(VoiceOscState& state, float* positions, size_t n, int groupsPerSample);

// The steady phase loop of the wavetable oscillators (moveSteadyPhases, wavetable_members.cpp)
// over n samples for `total` groups (1 .. kMostSteadyGroups), a group's eight phases in one
// vector: phase and factor hold eight doubles a group, cycles[u] the steps of group u's
// samples, and sample i of group u goes to out[u] + 8 * i * stride[u]. The phases are left
// in phase.
inline constexpr int kMostSteadyGroups = voiceOscillatorCount * maxUnison / 8;
void moveSteadyPhasesWidest(double* phase, const double* factor, const double* const* cycles, float* const* out,
                            const size_t* stride, int total, size_t n);

} // namespace zembrik::dsp
