#include "engine/wavetable/wavetable_widest.h"

#include "engine/wavetable/wavetable_reads.h"
#include "engine/wavetable/wavetable_warp_run.h"
#include "common/wide_build.h"

namespace zembrik::dsp {

ZEMBRIK_WIDEST_BUILD void warpPositionsWidest(const PhaseWarp& warp, float* position, size_t count)
{
    warpPositions<Float16>(warp, reinterpret_cast<Float8*>(position), count);
}

ZEMBRIK_WIDEST_BUILD void readValuesWidest(VoiceOscState& state, float* positions, size_t n, int groupsPerSample)
{
    readValues<Float16>(state, reinterpret_cast<Float8*>(positions), n, groupsPerSample);
}

} // namespace zembrik::dsp
