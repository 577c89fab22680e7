// The saw stacks' table reads and mix, a lane per voice: each saw's four-point Catmull-Rom
// read from the read copies of two neighbouring levels (saw.h), blended, less the pulse,
// weighted into each channel of its voice.
#pragma once

#include "engine/math/oscillator_math.h"
#include "engine/saw/saw_lanes.h"
#include "engine/saw/saw_stack_steps.h"

#include <cstdint>

namespace zembrik::dsp {

// A group's neighbours of one saw, as the rows the interpolation takes, a lane per voice:
// [n-1 of each | n+1 of each] and [n of each | n+2 of each], less the pulse. Each voice's read
// is one load of the read copy (saw.h), its neighbours n - 1 .. n + 2 and their partners half
// a cycle on, [n-1 p-1 n p | n+1 p+1 n+2 p+2], blended toward the level above with one
// multiply-add from the rise copy. The read and the blend are linear in the table samples,
// so the blend and the pulse go on the neighbours and each saw is interpolated once. Two
// reads' evens and odds give [a(n-1) a(n) b(n-1) b(n) | a(n+1) a(n+2) b(n+1) b(n+2)] and the
// same of the partners; the evens and odds of two of those, the rows.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline void readGroup(const SawTables& tables, const int32_t* at, const float* blend,
                                             float pulse, typename Lanes::Floats& odd, typename Lanes::Floats& even)
{
    using Floats = typename Lanes::Floats;
    const float* reads = tables.reads.data();
    const float* rises = tables.rises.data();
    const Floats a = Lanes::row(reads, rises, at, blend, 0);
    const Floats b = Lanes::row(reads, rises, at, blend, 1);
    const Floats c = Lanes::row(reads, rises, at, blend, 2);
    const Floats d = Lanes::row(reads, rises, at, blend, 3);
    Floats ab = Lanes::evens(a, b);
    Floats cd = Lanes::evens(c, d);
    if constexpr (PulseOn) {
        ab = ab - pulse * Lanes::odds(a, b);
        cd = cd - pulse * Lanes::odds(c, d);
    }
    odd = Lanes::evens(ab, cd);
    even = Lanes::odds(ab, cd);
}

// The Catmull-Rom weights of a read as two rows like the neighbours': [w(n-1) | w(n+1)] and
// [w(n) | w(n+2)] from the fractions [t | t], each weight a cubic in the fraction.
template <typename Lanes>
struct CatmullRomRows {
    using Floats = typename Lanes::Floats;
    Floats odd;
    Floats even;
};

template <typename Lanes>
[[gnu::always_inline]] inline CatmullRomRows<Lanes> catmullRomRows(const typename Lanes::Floats& t)
{
    using Floats = typename Lanes::Floats;
    // w(n-1) = t (-1/2 + t (1 - t/2)), w(n+1) = t (1/2 + t (2 - 3t/2)),
    // w(n) = 1 + t^2 (-5/2 + 3t/2), w(n+2) = t^2 (-1/2 + t/2).
    const Floats oddA = Lanes::halves(Float4{} - 0.5f, Float4{} + 0.5f);
    const Floats oddB = Lanes::halves(Float4{} + 1.0f, Float4{} + 2.0f);
    const Floats oddC = Lanes::halves(Float4{} - 0.5f, Float4{} - 1.5f);
    const Floats evenA = Lanes::halves(Float4{} + 1.0f, Float4{});
    const Floats evenB = Lanes::halves(Float4{} - 2.5f, Float4{} - 0.5f);
    const Floats evenC = Lanes::halves(Float4{} + 1.5f, Float4{} + 0.5f);
    return {t * (oddA + t * (oddB + t * oddC)), evenA + (t * t) * (evenB + t * evenC)};
}

// The Catmull-Rom weights of one read's neighbours n - 1 .. n + 2 at fraction t, as one vector.
[[gnu::always_inline]] inline Float4 catmullRomWeights(float t)
{
    constexpr Float4 c0 = {0.0f, 1.0f, 0.0f, 0.0f};
    constexpr Float4 c1 = {-0.5f, 0.0f, 0.5f, 0.0f};
    constexpr Float4 c2 = {1.0f, -2.5f, 2.0f, -0.5f};
    constexpr Float4 c3 = {-0.5f, 1.5f, -1.5f, 0.5f};
    return c0 + t * (c1 + t * (c2 + t * c3));
}

// The four weighted neighbours of the saw in lane first of slot k, read by itself: with saws
// in lanes, the last slot of a stack of 1, 5 or 9 saws holds one saw, which is read alone
// rather than beside three idle lanes.
template <typename Lanes, bool PulseOn, size_t N>
[[gnu::always_inline]] inline Float4 readLoneSaw(const SawTables& tables,
                                                 const SawChunkReads<N, SawLayout::sawsInLanes>& reads, size_t i,
                                                 int k, int first, const float* blend, float pulse)
{
    const auto x = Lanes::row(tables.reads.data(), tables.rises.data(), reads.at[i][k] + first, blend, 0);
    Float4 neighbours = Lanes::evensOf(x);
    if constexpr (PulseOn)
        neighbours = neighbours - pulse * Lanes::oddsOf(x);
    return catmullRomWeights(reads.fraction[i][k][first]) * neighbours;
}

// The weights of slot k in one channel, lane by lane: the slot's saw's, or with saws in
// lanes each lane's own.
template <typename Lanes, SawLayout Layout>
[[gnu::always_inline]] inline typename Lanes::Floats slotWeights(const float* perSaw, const float (*perSlot)[8],
                                                                 int k)
{
    if constexpr (Layout == SawLayout::sawsInLanes)
        return Lanes::load(perSlot[k]);
    else
        return Lanes::same(perSaw + k);
}

// A channel's four lanes each summed as sumLanes sums them, both channels side by side.
[[gnu::always_inline]] inline StereoSample sumLanes(Float4 left, Float4 right)
{
    const Float4 pairs =
        __builtin_shufflevector(left, right, 0, 1, 4, 5) + __builtin_shufflevector(left, right, 2, 3, 6, 7);
    return {pairs[0] + pairs[1], pairs[2] + pairs[3]};
}

// The mix of the chunk's sample i for the groups' lanes: every saw read, weighted into each
// channel and summed, then the pulse's level, the sub and the noise, into the voices' lanes
// of out. Each saw's read is the sum of the two halves of its weighted rows, and the sum of
// the halves is taken once for all saws of a channel; with saws in lanes, a voice's sample is
// then the sum of its group's lanes. FullStack: the stack is known at compile time to hold all
// kSawStackSize saws.
template <typename Lanes, SawLayout Layout, int Groups, bool PulseOn, bool FullStack, size_t N>
[[gnu::always_inline]] inline void mixSawsAt(const SawCallVoices& voices, const SawTables& tables,
                                             const SawStackSettings& settings, const SawChunkSteps<N, Layout>& steps,
                                             SawChunkSounds sounds, const SawChunkReads<N, Layout>& reads, size_t i,
                                             StereoLanes& out)
{
    using Floats = typename Lanes::Floats;
    using GroupFloats = typename Lanes::GroupFloats;
    constexpr bool kSawsInLanes = Layout == SawLayout::sawsInLanes;
    // A bound from a template argument, as size_t{...}: the compiler checks it is no narrowing.
    Floats left[size_t{Groups}] = {}, right[size_t{Groups}] = {};
    const float pulse = steps.pulse[i];
    // Each group's rows' blends: with saws in lanes, the group's voice's in every row.
    float sameBlend[size_t{Groups}][kSawSmallGroup];
    const float* blend[size_t{Groups}];
    for (int g = 0; g < Groups; ++g) {
        if constexpr (kSawsInLanes) {
            for (float& each : sameBlend[g])
                each = steps.blend(i, g);
            blend[g] = sameBlend[g];
        } else {
            blend[g] = steps.blend.at(i, g * Lanes::kGroup);
        }
    }
    const int slots = FullStack && kSawsInLanes ? kSawSlots : SawLaneMap<Layout>::slots(settings);
    const bool loneLast = kSawsInLanes && (FullStack ? kSawStackSize : settings.count) % kSawSmallGroup == 1;
    for (int k = 0; k < (loneLast ? slots - 1 : slots); ++k) {
        const Floats toLeft = slotWeights<Lanes, Layout>(settings.left, settings.slotLeft, k);
        const Floats toRight = slotWeights<Lanes, Layout>(settings.right, settings.slotRight, k);
        for (int g = 0; g < Groups; ++g) {
            const int first = g * Lanes::kGroup;
            Floats odd, even;
            readGroup<Lanes, PulseOn>(tables, reads.at[i][k] + first, blend[g], pulse, odd, even);
            const CatmullRomRows<Lanes> w = catmullRomRows<Lanes>(Lanes::twice(reads.fraction[i][k] + first));
            const Floats saw = w.odd * odd + w.even * even;
            left[g] = left[g] + toLeft * saw;
            right[g] = right[g] + toRight * saw;
        }
    }
    for (int g = 0; g < Groups; ++g) {
        const int first = g * Lanes::kGroup;
        GroupFloats l = Lanes::sumHalves(left[g]);
        GroupFloats r = Lanes::sumHalves(right[g]);
        if constexpr (kSawsInLanes) {
            if (loneLast) {
                const Float4 terms = readLoneSaw<Lanes, PulseOn>(tables, reads, i, slots - 1, first, blend[g], pulse);
                l = l + settings.left[settings.count - 1] * terms;
                r = r + settings.right[settings.count - 1] * terms;
            }
        }
        if constexpr (PulseOn) {
            l = l * steps.pulseLevel[i];
            r = r * steps.pulseLevel[i];
        }
        if constexpr (kSawsInLanes) {
            const StereoSample sums = sumLanes(l, r);
            float voiceLeft = sums.left, voiceRight = sums.right;
            if (sounds.sub) {
                voiceLeft += steps.sub(i, g);
                voiceRight += steps.sub(i, g);
            }
            if (sounds.noise) {
                voiceLeft += steps.noiseLeft(i, g);
                voiceRight += steps.noiseRight(i, g);
            }
            out.left[voices.lane[g]] = voiceLeft;
            out.right[voices.lane[g]] = voiceRight;
        } else {
            if (sounds.sub) {
                const GroupFloats sub = loadLanes<GroupFloats>(steps.sub.at(i, first));
                l = l + sub;
                r = r + sub;
            }
            if (sounds.noise) {
                l = l + loadLanes<GroupFloats>(steps.noiseLeft.at(i, first));
                r = r + loadLanes<GroupFloats>(steps.noiseRight.at(i, first));
            }
            storeLanes(out.left + first, l);
            storeLanes(out.right + first, r);
        }
    }
}

} // namespace zembrik::dsp
