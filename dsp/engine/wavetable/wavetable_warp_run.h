// The warps of a run of read phases: each becomes its warped position in the cycle,
// 0 .. kCycleLength, in place. The phases come in groups of lanes (Group: a vector type)
// and are worked a Vector at a time, one group or two side by side; every lane takes the
// same steps either way. The samples are independent, so the processor works on several of
// the warp's long chains of steps at once.
#pragma once

#include "common/vector_types.h"
#include "engine/wavetable/wavetable_osc_state.h"
#include "engine/wavetable/wavetable_warp.h"

#include <cstddef>

namespace zembrik::dsp {

template <WarpMode Mode, typename Vector, typename Group>
ZEMBRIK_LANE_INLINE void warpPositions(float shape, Group* position, size_t count)
{
    constexpr size_t per = sizeof(Vector) / sizeof(Group);
    size_t g = 0;
    for (; g + per <= count; g += per) {
        float* at = reinterpret_cast<float*>(position + g);
        storeLanes(at, warpPhases<Mode>(shape, loadLanes<Vector>(at)) * static_cast<float>(kCycleLength));
    }
    for (; g < count; ++g)
        position[g] = warpPhases<Mode>(shape, position[g]) * static_cast<float>(kCycleLength);
}

template <typename Vector, typename Group>
ZEMBRIK_LANE_INLINE void warpPositions(const PhaseWarp& warp, Group* position, size_t count)
{
    switch (warp.mode) {
    case WarpMode::bend: warpPositions<WarpMode::bend, Vector>(warp.shape, position, count); break;
    case WarpMode::sync: warpPositions<WarpMode::sync, Vector>(warp.shape, position, count); break;
    case WarpMode::formant: warpPositions<WarpMode::formant, Vector>(warp.shape, position, count); break;
    case WarpMode::pulseWidth: warpPositions<WarpMode::pulseWidth, Vector>(warp.shape, position, count); break;
    case WarpMode::squeeze: warpPositions<WarpMode::squeeze, Vector>(warp.shape, position, count); break;
    case WarpMode::quantize: warpPositions<WarpMode::quantize, Vector>(warp.shape, position, count); break;
    case WarpMode::off: warpPositions<WarpMode::off, Vector>(warp.shape, position, count); break;
    }
}

} // namespace zembrik::dsp
