// The warps of a run of read phases: each becomes its warped position in the cycle,
// 0 .. kCycleLength, in place. The samples are independent, so the processor works on
// several of the warp's long chains of steps at once. Compiled into each build of the
// wavetable oscillators; the wide build hands the steps to an AVX-512 build where the CPU has
// one (useWidestBuild).
#pragma once

#include "vector_types.h"
#include "wavetable_osc_state.h"
#include "wavetable_warp.h"

#include <cstddef>

namespace zembrik::dsp {

template <WarpMode Mode, typename Floats>
ZEMBRIK_LANE_INLINE void warpPositions(float shape, Floats* position, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        position[i] = warpPhases<Mode>(shape, position[i]) * static_cast<float>(kCycleLength);
}

template <typename Floats>
ZEMBRIK_LANE_INLINE void warpPositions(const PhaseWarp& warp, Floats* position, size_t count)
{
    switch (warp.mode) {
    case WarpMode::bend: warpPositions<WarpMode::bend>(warp.shape, position, count); break;
    case WarpMode::sync: warpPositions<WarpMode::sync>(warp.shape, position, count); break;
    case WarpMode::formant: warpPositions<WarpMode::formant>(warp.shape, position, count); break;
    case WarpMode::pulseWidth: warpPositions<WarpMode::pulseWidth>(warp.shape, position, count); break;
    case WarpMode::squeeze: warpPositions<WarpMode::squeeze>(warp.shape, position, count); break;
    case WarpMode::quantize: warpPositions<WarpMode::quantize>(warp.shape, position, count); break;
    case WarpMode::off: warpPositions<WarpMode::off>(warp.shape, position, count); break;
    }
}

// warpPositions over count groups of eight phases, two groups at a time in the AVX-512
// build: the same steps for every lane.
void warpPositionsWidest(const PhaseWarp& warp, Float8* position, size_t count);

} // namespace zembrik::dsp
