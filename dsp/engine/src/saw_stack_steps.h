// Where the saw stack's saws read over a chunk of consecutive samples of one voice: the
// read level of each sample, and each saw's phase moved on sample by sample with the table
// sample and fraction it reads noted. Worked out for the whole chunk before any table is
// read, so that the reads of one sample never wait on the phases of the one before.
#pragma once

#include "clamps.h"
#include "fast_log2.h"
#include "lane_math.h"
#include "oscillator_math.h"
#include "saw.h"
#include "saw_lanes.h"
#include "saw_stack.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace zembrik::dsp {

// The level the saws read: one above the band level (a quarter octave of margin under the
// ceiling), within 0..40, NaN reading level 0. 4 log2(ratio) + 1 = log2(2 ratio^4), so the
// whole level is the exponent of 2 ratio^4 and the blend toward the next level the log2 of
// its mantissa; the table address needs only the exponent, which comes early.
struct SawReadLevel {
    int lower;
    float blend;
};

[[gnu::always_inline]] inline SawReadLevel sawReadLevel(double ratio)
{
    const double squared = ratio * ratio;
    const double power = clampOrLow(2.0 * (squared * squared), 1.0, 0x1p40);
    const uint64_t bits = std::bit_cast<uint64_t>(power);
    return {static_cast<int>(bits >> 52) - 1023, static_cast<float>(log2Mantissa(bits))};
}

// The samples of a run are worked out in chunks of up to this many: first where every saw
// reads at each sample, then the reads and the mix, sample by sample. A lone sample (the
// one-sample call) is a chunk of its own size, which the compiler lays out flat.
constexpr size_t kSawRunChunk = 64;

// Where each lane reads its table at each sample of a chunk: the sample at or before its
// phase, as the offset of its neighbours in a read copy (twice its index, saw.h), and the
// fraction of the way to the next one.
template <size_t N>
struct SawRunReads {
    alignas(32) int32_t offset[N][kSawLanes];
    alignas(32) float fraction[N][kSawLanes];
};

// What the chunk's samples share across their saws: the spread, the phase step of a saw at
// the voice frequency, and the two neighbouring levels read (the lower one's read copy and
// rise copy, sawReadCycle and sawRiseCycle) with the weight of the upper one; and what
// bounds the phase steps over the chunk.
template <size_t N>
struct SawRunSteps {
    float spreadCents[N];
    double cyclesPerSample[N];
    const float* lower[N];
    const float* rise[N];
    float blend[N];
    bool spreadHeld;        // the spread is the same at every sample
    bool cyclesNonNegative; // every cyclesPerSample is >= 0 (none is NaN)
    double maxCycles;       // the largest cyclesPerSample
};

[[gnu::always_inline]] inline bool bitsEqual(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

[[gnu::always_inline]] inline bool bitsEqual(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// W lanes of doubles, of their bits and of floats: two lanes in the baseline build, four in
// the wide one.
template <int W>
struct LevelLanes;

template <>
struct LevelLanes<2> {
    using Doubles = Double2;
    using Bits = uint64_t __attribute__((vector_size(16)));
    using Floats = float __attribute__((vector_size(8)));
};

template <>
struct LevelLanes<4> {
    using Doubles = Double4;
    using Bits = uint64_t __attribute__((vector_size(32)));
    using Floats = Float4;
};

// The read level of W consecutive samples from sample i, each lane through the steps of
// sawBandRatio and sawReadLevel.
template <int W, size_t N>
[[gnu::always_inline]] inline void sawReadLevels(const SawTables& tables, const SawStackSettings& settings,
                                                 const VoiceOscillatorInputs* in, size_t i, SawRunSteps<N>& steps)
{
    using Doubles = typename LevelLanes<W>::Doubles;
    using Bits = typename LevelLanes<W>::Bits;
    using Floats = typename LevelLanes<W>::Floats;
    const Doubles zero{};
    Doubles frequency, detune;
    for (int m = 0; m < W; ++m) {
        frequency[m] = in[i + m].frequencyHz;
        detune[m] = std::fabs(in[i + m].detuneCents);
    }
    // std::max and std::min as they compare, NaN passing through.
    const Doubles widened = frequency * (1.0 + detune * 0.0006 * 3.2);
    const Doubles widest = widened < 1.0 ? zero + 1.0 : widened;
    const Doubles scaled = widest * (1024.0 / settings.harmonicCeilingHz);
    const Doubles ratio = 1024.0 < scaled ? zero + 1024.0 : scaled;
    const Doubles squared = ratio * ratio;
    const Doubles raw = 2.0 * (squared * squared);
    const Doubles power = raw >= 1.0 ? (raw < 0x1p40 ? raw : zero + 0x1p40) : zero + 1.0;

    // log2Mantissa lane by lane.
    const Bits bits = reinterpret_cast<Bits>(power);
    const Bits index = (bits >> (52 - kLog2StepBits)) & ((1 << kLog2StepBits) - 1);
    Doubles inverse, stepLog2;
    for (int m = 0; m < W; ++m) {
        const Log2Step& step = kLog2Steps[index[m]];
        inverse[m] = step.inverse;
        stepLog2[m] = step.log2;
    }
    constexpr uint64_t mantissaBits = (uint64_t{1} << 52) - 1;
    const Doubles mantissa = reinterpret_cast<Doubles>((bits & mantissaBits) | std::bit_cast<uint64_t>(1.0));
    const Doubles r = mantissa * inverse - 1.0;
    const Doubles log2 = (stepLog2 + std::numbers::log2e * r) + (-0.5 * std::numbers::log2e) * (r * r);
    const Floats blend = __builtin_convertvector(log2, Floats);
    for (int m = 0; m < W; ++m) {
        const int lower = static_cast<int>(bits[m] >> 52) - 1023;
        steps.lower[i + m] = sawReadCycle(tables, lower);
        steps.rise[i + m] = sawRiseCycle(tables, lower);
        steps.blend[i + m] = blend[m];
    }
}

// The chunk's shared steps. The read levels of a chunk whose frequency and detune hold are
// worked out once.
template <int W, size_t N>
[[gnu::always_inline]] inline void sawRunSteps(const SawTables& tables, const SawStackSettings& settings,
                                               const VoiceOscillatorInputs* in, size_t count, SawRunSteps<N>& steps)
{
    steps.spreadHeld = true;
    steps.cyclesNonNegative = true;
    steps.maxCycles = 0.0;
    for (size_t i = 0; i < count; ++i) {
        steps.spreadCents[i] = unfused(in[i].bloom * in[i].detuneCents) + in[i].extraSpreadCents;
        steps.cyclesPerSample[i] = in[i].frequencyHz * settings.samplePeriod;
        steps.spreadHeld &= bitsEqual(steps.spreadCents[i], steps.spreadCents[0]);
        steps.cyclesNonNegative &= steps.cyclesPerSample[i] >= 0.0;
        steps.maxCycles = std::max(steps.maxCycles, steps.cyclesPerSample[i]);
    }
    size_t held = 1;
    while (held < count && bitsEqual(in[held].frequencyHz, in[0].frequencyHz) &&
           bitsEqual(in[held].detuneCents, in[0].detuneCents))
        ++held;
    if (held == count) {
        const SawReadLevel level =
            sawReadLevel(sawBandRatio(in[0].frequencyHz, settings.harmonicCeilingHz, in[0].detuneCents));
        const float* lower = sawReadCycle(tables, level.lower);
        const float* rise = sawRiseCycle(tables, level.lower);
        for (size_t i = 0; i < count; ++i) {
            steps.lower[i] = lower;
            steps.rise[i] = rise;
            steps.blend[i] = level.blend;
        }
        return;
    }
    size_t i = 0;
    if constexpr (N >= W)
        for (; i + W <= count; i += W)
            sawReadLevels<W>(tables, settings, in, i, steps);
    for (; i < count; ++i) {
        const SawReadLevel level =
            sawReadLevel(sawBandRatio(in[i].frequencyHz, settings.harmonicCeilingHz, in[i].detuneCents));
        steps.lower[i] = sawReadCycle(tables, level.lower);
        steps.rise[i] = sawRiseCycle(tables, level.lower);
        steps.blend[i] = level.blend;
    }
}

// The phases of lanes first .. first + 3, kept in registers over a chunk. The lanes past the
// last saw work on a copy of it and store nothing. In a full stack lane k is position k, so
// four lanes' phases are one load. The walks stay put over a run, so the cent factors change
// only with the spread.
template <typename Lanes, bool Full>
struct SawGroupPhases {
    using Doubles = typename Lanes::Doubles;
    int first;
    Float4 walk;
    Float4 laneOffset;
    Doubles phase;
    Doubles factor;
};

template <typename Lanes, bool Full>
[[gnu::always_inline]] inline SawGroupPhases<Lanes, Full> loadSawGroup(const VoiceOscillatorState& state,
                                                                       const SawStackSettings& settings, int first)
{
    SawGroupPhases<Lanes, Full> group{first, {}, load4(settings.laneOffset + first), {}, {}};
    const int* p = settings.lanePosition + first;
    if (Full && first + 4 <= kSawStackSize) {
        group.walk = load4(state.walk + first);
        group.phase = Lanes::load(state.sawPhase + first);
    } else {
        group.walk = Float4{state.walk[p[0]], state.walk[p[1]], state.walk[p[2]], state.walk[p[3]]};
        group.phase =
            Lanes::doubles(state.sawPhase[p[0]], state.sawPhase[p[1]], state.sawPhase[p[2]], state.sawPhase[p[3]]);
    }
    return group;
}

template <typename Lanes, bool Full>
[[gnu::always_inline]] inline void storeSawGroup(VoiceOscillatorState& state, const SawStackSettings& settings,
                                                 const SawGroupPhases<Lanes, Full>& group)
{
    if (Full && group.first + 4 <= kSawStackSize) {
        Lanes::store(state.sawPhase + group.first, group.phase);
    } else {
        const int* p = settings.lanePosition + group.first;
        const int lanes = std::min(4, settings.count - group.first);
        for (int m = 0; m < lanes; ++m)
            state.sawPhase[p[m]] = Lanes::lane(group.phase, m);
    }
}

template <typename Lanes, bool Full>
[[gnu::always_inline]] inline void setSpread(SawGroupPhases<Lanes, Full>& group, float spreadCents)
{
    group.factor = centFactorLanes(Lanes::toDoubles(unfused(spreadCents * group.laneOffset) + group.walk));
}

// Whether the group's phases, all in [0, 1), stay below 2 when moved on by steps of at most
// maxCycles cycles at the voice frequency (see advanceSaws).
template <typename Lanes, bool Full>
[[gnu::always_inline]] inline bool movesBelowTwo(const SawGroupPhases<Lanes, Full>& group, double maxCycles)
{
    bool below = true;
    for (int m = 0; m < 4; ++m) {
        const double phase = Lanes::lane(group.phase, m);
        const double factor = Lanes::lane(group.factor, m);
        below &= phase >= 0.0 && phase < 1.0 && factor >= 0.0 && factor * maxCycles < 1.0;
    }
    return below;
}

// Moves the group's phases on by sample i of the chunk and notes where they read. Unless
// Checked, every phase is known to move to below 2.
template <typename Lanes, bool Full, bool Checked, size_t N>
[[gnu::always_inline]] inline void stepSawGroup(SawGroupPhases<Lanes, Full>& group, const SawRunSteps<N>& steps,
                                                size_t i, SawRunReads<N>& reads)
{
    using Doubles = typename Lanes::Doubles;
    const Doubles moved = group.phase + group.factor * steps.cyclesPerSample[i];
    // The usual case: every phase moved less than a cycle forward. The read position is then
    // taken from the phase before its wrap, which gives the same sample and fraction a cycle
    // on (moved - 1 and the scaling by 2048 are exact) without waiting for the wrap.
    Doubles reading;
    if (!Checked || Lanes::allBelowTwo(moved)) {
        group.phase = Lanes::wrapOnce(moved);
        reading = moved;
    } else {
        group.phase = Lanes::doubles(wrapPhase(Lanes::lane(moved, 0)), wrapPhase(Lanes::lane(moved, 1)),
                                     wrapPhase(Lanes::lane(moved, 2)), wrapPhase(Lanes::lane(moved, 3)));
        reading = group.phase;
    }
    const Doubles position = reading * double(kSawCycleLength);
    const Int4 whole = Lanes::truncate(position); // phase >= 0: truncation is floor
    const Int4 offset = (whole & (kSawCycleLength - 1)) * 2;
    const Float4 fraction = Lanes::toFloats(position - Lanes::toDoubles(whole));
    std::memcpy(reads.offset[i] + group.first, &offset, sizeof offset);
    std::memcpy(reads.fraction[i] + group.first, &fraction, sizeof fraction);
}

// The same steps for lane k alone, on one double.
struct SawPhase {
    int k;
    int position;
    float cents; // the walk, to which the lane's share of the spread is added
    float laneOffset;
    double phase;
    double factor;
};

[[gnu::always_inline]] inline SawPhase loadSaw(const VoiceOscillatorState& state, const SawStackSettings& settings,
                                               int k)
{
    const int j = settings.lanePosition[k];
    return {k, j, state.walk[j], settings.laneOffset[k], state.sawPhase[j], 0.0};
}

[[gnu::always_inline]] inline void setSpread(SawPhase& saw, float spreadCents)
{
    saw.factor = centFactor(unfused(spreadCents * saw.laneOffset) + saw.cents);
}

[[gnu::always_inline]] inline bool movesBelowTwo(const SawPhase& saw, double maxCycles)
{
    return saw.phase >= 0.0 && saw.phase < 1.0 && saw.factor >= 0.0 && saw.factor * maxCycles < 1.0;
}

template <bool Checked, size_t N>
[[gnu::always_inline]] inline void stepSaw(SawPhase& saw, const SawRunSteps<N>& steps, size_t i,
                                           SawRunReads<N>& reads)
{
    const double moved = saw.phase + saw.factor * steps.cyclesPerSample[i];
    const bool usual = !Checked || (moved >= 0.0 && moved < 2.0);
    saw.phase = usual ? (moved < 1.0 ? moved : moved - 1.0) : wrapPhase(moved);
    const double position = (usual ? moved : saw.phase) * double(kSawCycleLength);
    const int whole = static_cast<int>(position); // phase >= 0: truncation is floor
    reads.offset[i][saw.k] = (whole & (kSawCycleLength - 1)) * 2;
    reads.fraction[i][saw.k] = static_cast<float>(position - whole);
}

// The stack's groups of four and its lone saw (Groups and Lone, as the stack's size has them)
// stepped side by side over the chunk, each phase a chain of its own.
template <typename Lanes, bool Full, int Groups, bool Lone, bool Checked, size_t N>
[[gnu::always_inline]] inline void stepSaws(SawGroupPhases<Lanes, Full>& low, SawGroupPhases<Lanes, Full>& high,
                                            SawPhase& lone, const SawRunSteps<N>& steps, size_t count,
                                            SawRunReads<N>& reads)
{
    for (size_t i = 0; i < count; ++i) {
        if (Checked && i > 0 && !bitsEqual(steps.spreadCents[i], steps.spreadCents[i - 1])) {
            if constexpr (Groups >= 1)
                setSpread(low, steps.spreadCents[i]);
            if constexpr (Groups >= 2)
                setSpread(high, steps.spreadCents[i]);
            if constexpr (Lone)
                setSpread(lone, steps.spreadCents[i]);
        }
        if constexpr (Groups >= 1)
            stepSawGroup<Lanes, Full, Checked>(low, steps, i, reads);
        if constexpr (Groups >= 2)
            stepSawGroup<Lanes, Full, Checked>(high, steps, i, reads);
        if constexpr (Lone)
            stepSaw<Checked>(lone, steps, i, reads);
    }
}

// Where every saw reads at each sample of a chunk. The walks stay put over a run, so the cent
// factors change only with the spread. While the spread holds over the chunk, every phase
// starts in [0, 1) and no step (factor x cyclesPerSample, rounded, at most factor x
// maxCycles, rounded) reaches a cycle, each phase moves to below 2 at every sample (a sum
// below 2 rounds to below 2) and wraps back into [0, 1): the phases are moved on without
// checking for the rare phase that needs the full wrap.
template <typename Lanes, bool Full, int Groups, bool Lone, size_t N>
[[gnu::always_inline]] inline void advanceSaws(VoiceOscillatorState& state, const SawStackSettings& settings,
                                               const SawRunSteps<N>& steps, size_t count, SawRunReads<N>& reads)
{
    if (count == 0)
        return;
    SawGroupPhases<Lanes, Full> low{}, high{};
    SawPhase lone{};
    bool belowTwo = N > 1 && steps.spreadHeld && steps.cyclesNonNegative;
    if constexpr (Groups >= 1) {
        low = loadSawGroup<Lanes, Full>(state, settings, 0);
        setSpread(low, steps.spreadCents[0]);
        belowTwo = belowTwo && movesBelowTwo(low, steps.maxCycles);
    }
    if constexpr (Groups >= 2) {
        high = loadSawGroup<Lanes, Full>(state, settings, 4);
        setSpread(high, steps.spreadCents[0]);
        belowTwo = belowTwo && movesBelowTwo(high, steps.maxCycles);
    }
    if constexpr (Lone) {
        lone = loadSaw(state, settings, settings.count - 1);
        setSpread(lone, steps.spreadCents[0]);
        belowTwo = belowTwo && movesBelowTwo(lone, steps.maxCycles);
    }
    if constexpr (N > 1) {
        if (belowTwo)
            stepSaws<Lanes, Full, Groups, Lone, false>(low, high, lone, steps, count, reads);
        else
            stepSaws<Lanes, Full, Groups, Lone, true>(low, high, lone, steps, count, reads);
    } else {
        stepSaws<Lanes, Full, Groups, Lone, true>(low, high, lone, steps, count, reads);
    }
    if constexpr (Groups >= 1)
        storeSawGroup(state, settings, low);
    if constexpr (Groups >= 2)
        storeSawGroup(state, settings, high);
    if constexpr (Lone)
        state.sawPhase[lone.position] = lone.phase;
}

} // namespace zembrik::dsp
