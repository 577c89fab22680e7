// The subs of several voices over a chunk of consecutive samples, a lane per voice: their
// phases moved first, sample by sample with the lanes side by side, then their reads, four
// lanes at a time; or a voice by itself, its values in rows of their own. The saw stacks and
// the sub alone both take it, compiled into each of their builds, with the lane types of
// saw_lanes.h.
#pragma once

#include "engine/saw/saw_lanes.h"
#include "engine/osc/sub_osc.h"
#include "engine/voice_count.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// The most samples a chunk holds.
inline constexpr size_t kSubChunk = 64;

// A read's four neighbours in the sine table, around index n.
[[gnu::always_inline]] inline Float4 subNeighbours(const float* s, int n)
{
    constexpr int mask = kSineTableLength - 1;
    // Away from the ends of the cycle the neighbours are four floats in a row.
    if (n >= 1 && n <= mask - 2)
        return load4(s + n - 1);
    return Float4{s[(n - 1) & mask], s[n & mask], s[(n + 1) & mask], s[(n + 2) & mask]};
}

// The neighbours of a group's reads at index[0 .. kGroup - 1] as the rows the interpolation
// takes: rows[j] holds neighbour n - 1 + j of each read. Eight reads go as two fours, reads m
// and m + 4 in the two halves of the rows.
template <typename GroupFloats>
[[gnu::always_inline]] inline void subNeighbourRows(const float* s, const int32_t* index, GroupFloats (&rows)[4])
{
    if constexpr (sizeof(GroupFloats) == sizeof(Float4)) {
        for (int m = 0; m < 4; ++m)
            rows[m] = subNeighbours(s, index[m]);
    } else {
        for (int m = 0; m < 4; ++m)
            rows[m] = __builtin_shufflevector(subNeighbours(s, index[m]), subNeighbours(s, index[m + 4]), 0, 1, 2, 3,
                                              4, 5, 6, 7);
    }
    transpose(rows[0], rows[1], rows[2], rows[3]);
}

// The subs of lanes 0 .. lanes - 1 over count samples (at most N), phase[m] the phase of lane
// m: the same samples and phases, lane by lane, as renderSub, with the same rounding. Their
// values a lane per voice, a row of voiceCount lanes per sample: sample k's frequency (Hz)
// and sub level of lane m at frequency and level [k x voiceCount + m], its sample into out
// there. A lane whose level is at or below kSubGate is silent and its phase stands still
// (advanceSub). Lanes::kGroup lanes move side by side; lanes is a whole number of groups,
// and of fours.
template <typename Lanes, size_t N>
[[gnu::always_inline]] inline void renderSubLanes(double* phase, const SineTable& sine, double rate, size_t count,
                                                  int lanes, const double* frequency, const float* level, float* out)
{
    static_assert(N <= kSubChunk);
    using Doubles = typename Lanes::Doubles;
    using GroupFloats = typename Lanes::GroupFloats;
    using GroupInts = typename Lanes::GroupInts;
    alignas(32) int32_t index[N][voiceCount];
    alignas(32) float fraction[N][voiceCount];
    alignas(32) float gain[N][voiceCount];
    for (int first = 0; first < lanes; first += Lanes::kGroup) {
        Doubles p = Lanes::groupDoubles(phase + first);
        for (size_t k = 0; k < count; ++k) {
            const GroupFloats levels = loadLanes<GroupFloats>(level + k * voiceCount + first);
            const GroupInts sounds = levels > kSubGate;
            const Doubles moved = p + Lanes::groupDoubles(frequency + k * voiceCount + first) * (0.5 / rate);
            Doubles wrapped;
            if (Lanes::allBelowTwo(moved)) {
                wrapped = Lanes::wrapOnce(moved);
            } else {
                double each[Lanes::kGroup];
                for (int m = 0; m < Lanes::kGroup; ++m)
                    each[m] = wrapPhase(Lanes::lane(moved, m));
                wrapped = Lanes::groupDoubles(each);
            }
            p = Lanes::selectAbove(levels, kSubGate, wrapped, p);
            GroupInts whole; // phase >= 0: truncation is floor
            GroupFloats t;
            Lanes::split(p * double(kSineTableLength), whole, t);
            storeLanes(index[k] + first, whole);
            storeLanes(fraction[k] + first, t);
            storeLanes(gain[k] + first, sounds ? 0.9f * levels : GroupFloats{});
        }
        for (int m = 0; m < Lanes::kGroup; ++m)
            phase[first + m] = Lanes::lane(p, m);
    }
    const float* s = sine.samples.data();
    for (size_t k = 0; k < count; ++k)
        for (int first = 0; first < lanes; first += Lanes::kGroup) {
            GroupFloats rows[4];
            subNeighbourRows(s, index[k] + first, rows);
            const GroupFloats g = loadLanes<GroupFloats>(gain[k] + first);
            const GroupFloats t = loadLanes<GroupFloats>(fraction[k] + first);
            storeLanes(out + k * voiceCount + first,
                       g == 0.0f ? GroupFloats{} : g * catmullRom(rows[0], rows[1], rows[2], rows[3], t));
        }
}

// The sub of one voice alone over count samples, its values in rows of their own: sample k's
// frequency and level at frequency[k] and level[k], its sample into out[k]. The same samples
// and phase as renderSubLanes gives that voice's lane: its phase moved sample by sample, then
// where it reads and its reads four samples side by side in Lanes' groups of four; level is
// read, and out written, up to the next whole four of samples.
template <typename Lanes, size_t N>
[[gnu::always_inline]] inline void renderSubRow(double& phase, const SineTable& sine, double rate, size_t count,
                                                const double* frequency, const float* level, float* out)
{
    static_assert(N <= kSubChunk);
    // Each group of four samples is filled up with silent samples at phase 0.
    alignas(32) double phases[N + 3];
    double p = phase;
    for (size_t k = 0; k < count; ++k) {
        if (level[k] > kSubGate)
            p = wrapPhase(p + frequency[k] * (0.5 / rate));
        phases[k] = p;
    }
    phase = p;
    for (size_t k = count; k % 4 != 0; ++k)
        phases[k] = 0.0;
    const float* s = sine.samples.data();
    for (size_t k = 0; k < count; k += 4) {
        Int4 index; // phase >= 0: truncation is floor
        Float4 fraction;
        Lanes::split(Lanes::groupDoubles(phases + k) * double(kSineTableLength), index, fraction);
        const Float4 levels = load4(level + k);
        const Int4 sounds = (Int4{0, 1, 2, 3} + static_cast<int32_t>(k) < static_cast<int32_t>(count)) &
                            (levels > kSubGate);
        const Float4 gain = sounds ? 0.9f * levels : Float4{};
        Float4 rows[4];
        for (int j = 0; j < 4; ++j)
            rows[j] = subNeighbours(s, index[j]);
        transpose(rows[0], rows[1], rows[2], rows[3]);
        const Float4 read = catmullRom(rows[0], rows[1], rows[2], rows[3], fraction);
        storeLanes(out + k, gain == 0.0f ? Float4{} : gain * read);
    }
}

} // namespace zembrik::dsp
