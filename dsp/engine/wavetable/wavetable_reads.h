// The reads of the wavetable oscillators: each member's warped position in the cycle becomes
// the value it reads there, by four-point Catmull-Rom interpolation, from the cycle alone or
// crossfaded from the one before. As with the warps, the members come in groups of lanes
// (Group) and are read a Vector at a time, one group or two side by side, every lane with the
// same steps.
#pragma once

#include "engine/math/lane_math.h"
#include "engine/math/oscillator_math.h"
#include "common/vector_types.h"
#include "engine/wavetable/wavetable_osc_state.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr float kCrossfadeStep = 1.0f / 256.0f; // a new cycle fades in over 256 samples

// The most samples the wavetable oscillators work at once: their read phases, positions and
// values, and the buses' lane sums, wait on the stack between the steps.
inline constexpr size_t kWavetableChunk = 64;

// The Catmull-Rom points of a group of reads of a cycle: yBefore .. y2 hold the samples
// index - 1 .. index + 2 of each lane, wrapped. The wrap guard makes each lane's four
// samples one load from the wrapped index - 1 (as an unsigned offset, which spares a sign
// extension per read).
template <typename Floats>
struct Neighbourhoods {
    Floats yBefore, y0, y1, y2;
};

// The points around reads whose wrapped offsets (index - 1) lie in memory, one per lane.
template <typename Floats>
ZEMBRIK_LANE_INLINE Neighbourhoods<Floats> neighbourhoodsAt(const PlayedCycle& cycle, const uint32_t* first)
{
    const float* samples = cycle.data();
    if constexpr (sizeof(Floats) == 64) {
        // Rows m, m + 4, m + 8 and m + 12 share a register, one per quarter; a 4 x 4
        // transpose within each quarter turns the rows into the four points.
        Float4 row[16];
        for (int m = 0; m < 16; ++m)
            row[m] = loadLanes<Float4>(samples + first[m]);
        Float16 r[4];
        for (int m = 0; m < 4; ++m) {
            const Float8 low = __builtin_shufflevector(row[m], row[m + 4], 0, 1, 2, 3, 4, 5, 6, 7);
            const Float8 high = __builtin_shufflevector(row[m + 8], row[m + 12], 0, 1, 2, 3, 4, 5, 6, 7);
            r[m] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        }
        const Float16 ab0 = __builtin_shufflevector(r[0], r[1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        const Float16 ab1 =
            __builtin_shufflevector(r[0], r[1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
        const Float16 cd0 = __builtin_shufflevector(r[2], r[3], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        const Float16 cd1 =
            __builtin_shufflevector(r[2], r[3], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
        return {__builtin_shufflevector(ab0, cd0, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29),
                __builtin_shufflevector(ab0, cd0, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31),
                __builtin_shufflevector(ab1, cd1, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29),
                __builtin_shufflevector(ab1, cd1, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31)};
    } else if constexpr (sizeof(Floats) == 32) {
        // Rows m and m + 4 share a register, one per half; a 4 x 4 transpose within each
        // half turns the rows into the four points.
        Float4 row[8];
        for (int m = 0; m < 8; ++m)
            row[m] = loadLanes<Float4>(samples + first[m]);
        const Float8 a = __builtin_shufflevector(row[0], row[4], 0, 1, 2, 3, 4, 5, 6, 7);
        const Float8 b = __builtin_shufflevector(row[1], row[5], 0, 1, 2, 3, 4, 5, 6, 7);
        const Float8 c = __builtin_shufflevector(row[2], row[6], 0, 1, 2, 3, 4, 5, 6, 7);
        const Float8 d = __builtin_shufflevector(row[3], row[7], 0, 1, 2, 3, 4, 5, 6, 7);
        const Float8 ab0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 ab1 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 cd0 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 cd1 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
        return {__builtin_shufflevector(ab0, cd0, 0, 1, 8, 9, 4, 5, 12, 13),
                __builtin_shufflevector(ab0, cd0, 2, 3, 10, 11, 6, 7, 14, 15),
                __builtin_shufflevector(ab1, cd1, 0, 1, 8, 9, 4, 5, 12, 13),
                __builtin_shufflevector(ab1, cd1, 2, 3, 10, 11, 6, 7, 14, 15)};
    } else {
        Float4 a = loadLanes<Float4>(samples + first[0]), b = loadLanes<Float4>(samples + first[1]);
        Float4 c = loadLanes<Float4>(samples + first[2]), d = loadLanes<Float4>(samples + first[3]);
        transpose(a, b, c, d);
        return {a, b, c, d};
    }
}

// catmullRom of a group of reads.
template <typename Floats>
ZEMBRIK_LANE_INLINE Floats interpolate(const Neighbourhoods<Floats>& y, Floats t)
{
    const Floats c1 = 0.5f * (y.y1 - y.yBefore);
    const Floats c2 = y.yBefore - 2.5f * y.y0 + 2.0f * y.y1 - 0.5f * y.y2;
    const Floats c3 = 0.5f * (y.y2 - y.yBefore) + 1.5f * (y.y0 - y.y1);
    return y.y0 + t * (c1 + t * (c2 + t * c3));
}

// Two groups of lanes side by side.
ZEMBRIK_LANE_INLINE Float16 joinLanes(Float8 low, Float8 high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The value a Vector of lanes reads at fractions t from the offsets at first: from the cycle,
// or, Fading, crossfaded from the previous cycle by each lane's crossfade.
template <bool Fading, typename Vector>
ZEMBRIK_LANE_INLINE Vector readLanes(const VoiceOscState& state, const uint32_t* first, Vector t, Vector crossfade)
{
    const Vector value = interpolate(neighbourhoodsAt<Vector>(state.cycle, first), t);
    if constexpr (!Fading)
        return value;
    const Vector before = interpolate(neighbourhoodsAt<Vector>(state.previousCycle, first), t);
    return before + (value - before) * crossfade;
}

// The reads of one oscillator over a chunk of n samples (at most kWavetableChunk),
// groupsPerSample groups of lanes a sample (0 .. maxUnison / lanes): each lane's warped
// position becomes the value it reads. The samples that crossfade first, the crossfade moving
// on per sample; the rest, every lane alike. Without members the crossfade still moves on.
template <typename Vector, typename Group>
ZEMBRIK_LANE_INLINE void readValues(VoiceOscState& state, Group* positions, size_t n, int groupsPerSample)
{
    constexpr size_t width = sizeof(Group) / sizeof(float);
    constexpr size_t per = sizeof(Vector) / sizeof(Group);
    using Ints = IntLanes<Group>;
    const size_t groups = n * static_cast<size_t>(groupsPerSample);
    // First every lane's offset and fraction, so that the reads find their offsets in memory
    // rather than taking them out of registers lane by lane.
    alignas(64) uint32_t first[kWavetableChunk * maxUnison];
    for (size_t g = 0; g < groups; ++g) {
        const Ints index = __builtin_convertvector(positions[g], Ints); // >= 0: truncation is floor
        positions[g] = positions[g] - __builtin_convertvector(index, Group);
        storeLanes(first + g * width, (index - 1) & (kCycleLength - 1));
    }
    // The crossfade of each group of the samples that fade.
    float fade[kWavetableChunk * maxUnison / width];
    float crossfade = state.crossfade;
    size_t fading = 0;
    for (size_t i = 0; i < n && crossfade < 1.0f; ++i) {
        for (int m = 0; m < groupsPerSample; ++m)
            fade[fading++] = crossfade;
        crossfade = crossfade + kCrossfadeStep < 1.0f ? crossfade + kCrossfadeStep : 1.0f;
    }
    state.crossfade = crossfade;

    size_t g = 0;
    for (; g + per <= fading; g += per) {
        Vector lanes;
        if constexpr (per == 2)
            lanes = joinLanes(Group{} + fade[g], Group{} + fade[g + 1]);
        else
            lanes = Vector{} + fade[g];
        float* at = reinterpret_cast<float*>(positions + g);
        storeLanes(at, readLanes<true>(state, first + g * width, loadLanes<Vector>(at), lanes));
    }
    for (; g < fading; ++g)
        positions[g] = readLanes<true>(state, first + g * width, positions[g], Group{} + fade[g]);
    for (; g + per <= groups; g += per) {
        float* at = reinterpret_cast<float*>(positions + g);
        storeLanes(at, readLanes<false>(state, first + g * width, loadLanes<Vector>(at), Vector{}));
    }
    for (; g < groups; ++g)
        positions[g] = readLanes<false>(state, first + g * width, positions[g], Group{});
}

} // namespace zembrik::dsp
