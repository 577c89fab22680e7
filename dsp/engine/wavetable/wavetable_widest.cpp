#include "engine/wavetable/wavetable_widest.h"

#include "engine/wavetable/wavetable_reads.h"
#include "engine/wavetable/wavetable_warp_run.h"
#include "common/wide_build.h"

namespace zembrik::dsp {

ZEMBRIK_WIDEST_BUILD void warpPositionsWidest(const PhaseWarp& warp, float* position, size_t count)
{
    warpPositions<Float16>(warp, reinterpret_cast<Float8*>(position), count);
}

namespace {

// moveSteadyPhasesWidest for a number of groups known at compile time: the phases and
// factors in registers, one vector a group.
template <int Total>
ZEMBRIK_LANE_INLINE void moveSteadyPhases(double* phase, const double* factor, const double* const* cycles,
                                          float* const* out, const size_t* stride, size_t n)
{
    // Local copies of the pointers and steps, which no store of the loop can reach: they stay
    // in registers instead of being read again after every store.
    Double8 p[size_t{Total}], f[size_t{Total}];
    const double* c[size_t{Total}];
    float* o[size_t{Total}];
    size_t step[size_t{Total}];
    for (int u = 0; u < Total; ++u) {
        p[u] = loadLanes<Double8>(phase + 8 * u);
        f[u] = loadLanes<Double8>(factor + 8 * u);
        c[u] = cycles[u];
        o[u] = out[u];
        step[u] = 8 * stride[u];
    }
    for (size_t i = 0; i < n; ++i)
        for (int u = 0; u < Total; ++u) {
            p[u] = p[u] + f[u] * c[u][i];
            p[u] = p[u] < 1.0 ? p[u] : p[u] - 1.0;
            storeLanes(o[u], __builtin_convertvector(p[u], Float8));
            o[u] += step[u];
        }
    for (int u = 0; u < Total; ++u)
        storeLanes(phase + 8 * u, p[u]);
}

// The same for a number of groups known at run time, 1 .. Total.
template <int Total = kMostSteadyGroups>
ZEMBRIK_LANE_INLINE void moveSteadyPhases(int total, double* phase, const double* factor, const double* const* cycles,
                                          float* const* out, const size_t* stride, size_t n)
{
    if constexpr (Total > 1)
        if (total < Total)
            return moveSteadyPhases<Total - 1>(total, phase, factor, cycles, out, stride, n);
    moveSteadyPhases<Total>(phase, factor, cycles, out, stride, n);
}

} // namespace

ZEMBRIK_WIDEST_BUILD void readValuesWidest(VoiceOscState& state, float* positions, size_t n, int groupsPerSample)
{
    readValues<Float16>(state, reinterpret_cast<Float8*>(positions), n, groupsPerSample);
}

ZEMBRIK_WIDEST_BUILD void moveSteadyPhasesWidest(double* phase, const double* factor, const double* const* cycles,
                                                 float* const* out, const size_t* stride, int total, size_t n)
{
    moveSteadyPhases(total, phase, factor, cycles, out, stride, n);
}

} // namespace zembrik::dsp
