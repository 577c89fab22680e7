#include "saw_stack.h"

#include "clamps.h"
#include "lane_math.h"
#include "oscillator_math.h"
#include "saw_lanes.h"
#include "sub_osc.h"
#include "wide_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace zembrik::dsp {

namespace {

// Positions of each stack size, by (count - 1) / 2: always symmetric around the centre saw.
constexpr int kMaskSizes[5] = {1, 3, 5, 7, 9};
constexpr int kMasks[5][kSawStackSize] = {
    {4},
    {0, 4, 8},
    {0, 2, 4, 6, 8},
    {0, 1, 3, 4, 5, 7, 8},
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
};

constexpr float kPulseGate = 0.001f;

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
constexpr size_t kRunChunk = 64;

// Where each lane reads its table at each sample of a chunk: the sample at or before its
// phase, as the offset of its neighbours in a read copy (twice its index, saw.h), and the
// fraction of the way to the next one.
template <size_t N>
struct SawRunReads {
    alignas(32) int32_t offset[N][kSawLanes];
    alignas(32) float fraction[N][kSawLanes];
};

// What the chunk's samples share across their saws: the spread, the phase step of a saw at
// the voice frequency, and the two neighbouring levels read (as read copies, sawReadCycle)
// with the weight of the upper one.
template <size_t N>
struct SawRunSteps {
    float spreadCents[N];
    double cyclesPerSample[N];
    const float* lower[N];
    const float* upper[N];
    float blend[N];
};

[[gnu::always_inline]] inline bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

[[gnu::always_inline]] inline bool sameBits(double a, double b)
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
        steps.upper[i + m] = sawReadCycle(tables, std::min(lower + 1, kSawLevels - 1));
        steps.blend[i + m] = blend[m];
    }
}

// The chunk's shared steps. The read levels of a chunk whose frequency and detune hold are
// worked out once.
template <int W, size_t N>
[[gnu::always_inline]] inline void sawRunSteps(const SawTables& tables, const SawStackSettings& settings,
                                               const VoiceOscillatorInputs* in, size_t count, SawRunSteps<N>& steps)
{
    for (size_t i = 0; i < count; ++i) {
        steps.spreadCents[i] = in[i].bloom * in[i].detuneCents + in[i].extraSpreadCents;
        steps.cyclesPerSample[i] = in[i].frequencyHz * settings.samplePeriod;
    }
    size_t held = 1;
    while (held < count && sameBits(in[held].frequencyHz, in[0].frequencyHz) &&
           sameBits(in[held].detuneCents, in[0].detuneCents))
        ++held;
    if (held == count) {
        const SawReadLevel level =
            sawReadLevel(sawBandRatio(in[0].frequencyHz, settings.harmonicCeilingHz, in[0].detuneCents));
        const float* lower = sawReadCycle(tables, level.lower);
        const float* upper = sawReadCycle(tables, std::min(level.lower + 1, kSawLevels - 1));
        for (size_t i = 0; i < count; ++i) {
            steps.lower[i] = lower;
            steps.upper[i] = upper;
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
        steps.upper[i] = sawReadCycle(tables, std::min(level.lower + 1, kSawLevels - 1));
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

// Moves the group's phases on by sample i of the chunk and notes where they read; newSpread
// when the spread differs from the sample before's.
template <typename Lanes, bool Full, size_t N>
[[gnu::always_inline]] inline void stepSawGroup(SawGroupPhases<Lanes, Full>& group, const SawRunSteps<N>& steps,
                                                size_t i, bool newSpread, SawRunReads<N>& reads)
{
    using Doubles = typename Lanes::Doubles;
    if (newSpread)
        group.factor = centFactorLanes(Lanes::toDoubles(steps.spreadCents[i] * group.laneOffset + group.walk));
    const Doubles moved = group.phase + group.factor * steps.cyclesPerSample[i];
    // The usual case: every phase moved less than a cycle forward. The read position is then
    // taken from the phase before its wrap, which gives the same sample and fraction a cycle
    // on (moved - 1 and the scaling by 2048 are exact) without waiting for the wrap.
    Doubles reading;
    if (Lanes::allBelowTwo(moved)) {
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

template <size_t N>
[[gnu::always_inline]] inline void stepSaw(SawPhase& saw, const SawRunSteps<N>& steps, size_t i, bool newSpread,
                                           SawRunReads<N>& reads)
{
    if (newSpread)
        saw.factor = centFactor(steps.spreadCents[i] * saw.laneOffset + saw.cents);
    const double moved = saw.phase + saw.factor * steps.cyclesPerSample[i];
    const bool usual = moved >= 0.0 && moved < 2.0;
    saw.phase = usual ? (moved < 1.0 ? moved : moved - 1.0) : wrapPhase(moved);
    const double position = (usual ? moved : saw.phase) * double(kSawCycleLength);
    const int whole = static_cast<int>(position); // phase >= 0: truncation is floor
    reads.offset[i][saw.k] = (whole & (kSawCycleLength - 1)) * 2;
    reads.fraction[i][saw.k] = static_cast<float>(position - whole);
}

// Where every saw reads at each sample of a chunk: the stack's groups of four and its lone
// saw (Groups and Lone, as the stack's size has them) step side by side, each phase a chain
// of its own.
template <typename Lanes, bool Full, int Groups, bool Lone, size_t N>
[[gnu::always_inline]] inline void advanceSaws(VoiceOscillatorState& state, const SawStackSettings& settings,
                                               const SawRunSteps<N>& steps, size_t count, SawRunReads<N>& reads)
{
    SawGroupPhases<Lanes, Full> low{}, high{};
    SawPhase lone{};
    if constexpr (Groups >= 1)
        low = loadSawGroup<Lanes, Full>(state, settings, 0);
    if constexpr (Groups >= 2)
        high = loadSawGroup<Lanes, Full>(state, settings, 4);
    if constexpr (Lone)
        lone = loadSaw(state, settings, settings.count - 1);
    for (size_t i = 0; i < count; ++i) {
        const bool newSpread = i == 0 || !sameBits(steps.spreadCents[i], steps.spreadCents[i - 1]);
        if constexpr (Groups >= 1)
            stepSawGroup(low, steps, i, newSpread, reads);
        if constexpr (Groups >= 2)
            stepSawGroup(high, steps, i, newSpread, reads);
        if constexpr (Lone)
            stepSaw(lone, steps, i, newSpread, reads);
    }
    if constexpr (Groups >= 1)
        storeSawGroup(state, settings, low);
    if constexpr (Groups >= 2)
        storeSawGroup(state, settings, high);
    if constexpr (Lone)
        state.sawPhase[lone.position] = lone.phase;
}

// The two neighbouring levels a sample reads between, as read copies (sawReadCycle).
struct SawLevels {
    const float* lower;
    const float* upper;
    float blend; // weight of the upper level
};

// The four-point read is linear in the table samples, so the pulse (the saw minus pulse x
// itself half a cycle on) is applied to the neighbours and the result interpolated once per
// saw. One load holds a saw's four neighbours and their partners (saw.h); two saws' loads
// give the two saws less the pulse as [a(n - 1) a(n) b(n - 1) b(n) | a(n + 1) a(n + 2)
// b(n + 1) b(n + 2)]. Each level is read so; the blend between the two levels, linear too,
// comes after the interpolation: its weight is the last thing a sample works out. The blend
// and the pulse are template choices so that the reads carry no branch.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readPair(const float* cycle, uint32_t a, uint32_t b, float pulse)
{
    const auto x = Lanes::load(cycle + a);
    const auto y = Lanes::load(cycle + b);
    if constexpr (PulseOn)
        return Lanes::evens(x, y) - pulse * Lanes::odds(x, y);
    else
        return Lanes::evens(x, y);
}

// One saw's neighbours n - 1 .. n + 2, less the pulse.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const float* cycle, int offset, float pulse)
{
    const auto x = Lanes::load(cycle + offset);
    if constexpr (PulseOn)
        return Lanes::evensOf(x) - pulse * Lanes::oddsOf(x);
    else
        return Lanes::evensOf(x);
}

// The Catmull-Rom weights of one read's four neighbours, as one vector: each weight is a
// cubic in the fraction t, all four evaluated at once.
[[gnu::always_inline]] inline Float4 catmullRomWeights(float t)
{
    constexpr Float4 c0 = {0.0f, 1.0f, 0.0f, 0.0f};
    constexpr Float4 c1 = {-0.5f, 0.0f, 0.5f, 0.0f};
    constexpr Float4 c2 = {1.0f, -2.5f, 2.0f, -0.5f};
    constexpr Float4 c3 = {-0.5f, 1.5f, -1.5f, 0.5f};
    return c0 + t * (c1 + t * (c2 + t * c3));
}

// Four lanes' neighbours as the rows the interpolation takes, one lane per saw: samples
// [n - 1 | n + 1] and [n | n + 2].
template <typename Lanes>
struct SawRows {
    typename Lanes::Floats odd;
    typename Lanes::Floats even;
};

template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline SawRows<Lanes> readGroup(const float* cycle, const int32_t* offset, float pulse)
{
    using Floats = typename Lanes::Floats;
    const Floats ab = readPair<Lanes, PulseOn>(cycle, static_cast<uint32_t>(offset[0]),
                                               static_cast<uint32_t>(offset[1]), pulse);
    const Floats cd = readPair<Lanes, PulseOn>(cycle, static_cast<uint32_t>(offset[2]),
                                               static_cast<uint32_t>(offset[3]), pulse);
    return {Lanes::evens(ab, cd), Lanes::odds(ab, cd)};
}

// The four-point Catmull-Rom read as weights of the four neighbours: they depend only on
// the fraction, which is known long before the samples are, so the samples wait for one
// multiply and two additions instead of the whole polynomial.
template <typename Floats>
[[gnu::always_inline]] inline Floats catmullRomRead(const Floats& before, const Floats& at, const Floats& next,
                                                    const Floats& after, const Floats& t)
{
    const Floats t2 = t * t;
    const Floats wBefore = t * (-0.5f + t * (1.0f - 0.5f * t));
    const Floats wAt = 1.0f + t2 * (-2.5f + 1.5f * t);
    const Floats wNext = t * (0.5f + t * (2.0f - 1.5f * t));
    const Floats wAfter = 0.5f * t2 * (t - 1.0f);
    return (wBefore * before + wAt * at) + (wNext * next + wAfter * after);
}

// Where one sample's saws read: lanes first .. first + 3 (or the lone lane first) of a row of
// SawRunReads.
struct SawAt {
    const int32_t* offset;
    const float* fraction;
};

// Four saws of one level, by lane.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const float* cycle, SawAt at, float pulse)
{
    const SawRows<Lanes> rows = readGroup<Lanes, PulseOn>(cycle, at.offset, pulse);
    return catmullRomRead(Lanes::low(rows.odd), Lanes::low(rows.even), Lanes::high(rows.odd), Lanes::high(rows.even),
                          load4(at.fraction));
}

// Eight saws of one level, by lane.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const float* cycle, SawAt at, float pulse)
{
    const SawRows<Lanes> a = readGroup<Lanes, PulseOn>(cycle, at.offset, pulse);
    const SawRows<Lanes> b = readGroup<Lanes, PulseOn>(cycle, at.offset + 4, pulse);
    return catmullRomRead(Lanes::lows(a.odd, b.odd), Lanes::lows(a.even, b.even), Lanes::highs(a.odd, b.odd),
                          Lanes::highs(a.even, b.even), Lanes::load(at.fraction));
}

// The saws of both levels, blended.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const SawLevels& levels, SawAt at, float pulse)
{
    const Float4 lower = readSaws4<Lanes, PulseOn>(levels.lower, at, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (readSaws4<Lanes, PulseOn>(levels.upper, at, pulse) - lower);
    else
        return lower;
}

template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const SawLevels& levels, SawAt at, float pulse)
{
    const auto lower = readSaws8<Lanes, PulseOn>(levels.lower, at, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (readSaws8<Lanes, PulseOn>(levels.upper, at, pulse) - lower);
    else
        return lower;
}

// One saw's neighbours, weighted, in both levels, blended.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const SawLevels& levels, SawAt at, float pulse)
{
    const Float4 weights = catmullRomWeights(*at.fraction);
    const Float4 lower = weights * readOne<Lanes, PulseOn>(levels.lower, *at.offset, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (weights * readOne<Lanes, PulseOn>(levels.upper, *at.offset, pulse) - lower);
    else
        return lower;
}

// Every saw of the stack read at sample i of the chunk and mixed, the lanes summed in a fixed
// order; gain scales every lane's weight (the pulse's level correction).
template <typename Lanes, bool Blending, bool PulseOn, size_t N>
[[gnu::always_inline]] inline StereoSample mixSaws(const SawStackSettings& settings, const SawRunReads<N>& reads,
                                                   size_t i, const SawLevels& levels, float pulse, float gain,
                                                   Float4 shared)
{
    using Floats = typename Lanes::Floats;
    const int count = settings.count;
    // Each channel's terms, summed across lanes at the end; shared holds terms of both (the sub).
    Float4 left = shared, right = shared;
    if (count >= 7) {
        const Floats saws = readSaws8<Lanes, Blending, PulseOn>(levels, {reads.offset[i], reads.fraction[i]}, pulse);
        const Floats l = saws * (gain * Lanes::load(settings.laneLeft));
        const Floats r = saws * (gain * Lanes::load(settings.laneRight));
        left += Lanes::low(l) + Lanes::high(l);
        right += Lanes::low(r) + Lanes::high(r);
    } else if (count >= 3) {
        const Float4 saws = readSaws4<Lanes, Blending, PulseOn>(levels, {reads.offset[i], reads.fraction[i]}, pulse);
        left += saws * (gain * load4(settings.laneLeft));
        right += saws * (gain * load4(settings.laneRight));
    }
    // A saw left over past the groups of four (the lone saw, the ninth): read by itself, its
    // four weighted neighbours go straight into the sums.
    if (count % 4 == 1) {
        const int k = count - 1;
        const Float4 terms =
            readOne<Lanes, Blending, PulseOn>(levels, {reads.offset[i] + k, reads.fraction[i] + k}, pulse);
        left += (gain * settings.laneLeft[k]) * terms;
        right += (gain * settings.laneRight[k]) * terms;
    }
    const Float4 sums =
        __builtin_shufflevector(left, right, 0, 1, 4, 5) + __builtin_shufflevector(left, right, 2, 3, 6, 7);
    return {sums[0] + sums[1], sums[2] + sums[3]};
}

template <typename Lanes, size_t N>
[[gnu::always_inline]] inline StereoSample mixSaws(const SawStackSettings& settings, const SawRunReads<N>& reads, size_t i,
                                                   const SawLevels& levels, float pulse, Float4 shared)
{
    const bool blending = levels.blend >= 1e-4f;
    if (pulse > kPulseGate) {
        const float pulseLevel = 1.0f / (1.0f + 0.55f * pulse); // keeps the blend's level near the saw's
        return blending ? mixSaws<Lanes, true, true>(settings, reads, i, levels, pulse, pulseLevel, shared)
                        : mixSaws<Lanes, false, true>(settings, reads, i, levels, pulse, pulseLevel, shared);
    }
    return blending ? mixSaws<Lanes, true, false>(settings, reads, i, levels, pulse, 1.0f, shared)
                    : mixSaws<Lanes, false, false>(settings, reads, i, levels, pulse, 1.0f, shared);
}

// The sub's four neighbours in the sine table, weighted: its share of both channels.
[[gnu::always_inline]] inline Float4 subTerms(const SineTable& sine, double phase, float gain)
{
    constexpr int mask = kSineTableLength - 1;
    const double position = phase * kSineTableLength;
    const int n = static_cast<int>(position); // phase >= 0: truncation is floor
    const float* s = sine.samples.data();
    // Away from the ends of the cycle the neighbours are four floats in a row.
    const Float4 neighbours = n >= 1 && n <= mask - 2
                                  ? load4(s + n - 1)
                                  : Float4{s[(n - 1) & mask], s[n & mask], s[(n + 1) & mask], s[(n + 2) & mask]};
    return (catmullRomWeights(static_cast<float>(position - n)) * gain) * neighbours;
}

// A chunk of the stack's samples, compiled once for each build with the same arithmetic in
// the same order.
template <typename Lanes, size_t N>
[[gnu::always_inline]] inline void renderSawStackChunk(VoiceOscillatorState& state, const SawTables& tables,
                                                       const SineTable& sine, const SawStackSettings& settings,
                                                       const VoiceOscillatorInputs* in, size_t count,
                                                       StereoSample* out)
{
    SawRunSteps<N> steps;
    if constexpr (std::is_same_v<Lanes, WideLanes>)
        sawRunSteps<4>(tables, settings, in, count, steps);
    else
        sawRunSteps<2>(tables, settings, in, count, steps);
    SawRunReads<N> reads;
    switch (settings.count) {
    case 9: advanceSaws<Lanes, true, 2, true>(state, settings, steps, count, reads); break;
    case 7: advanceSaws<Lanes, false, 2, false>(state, settings, steps, count, reads); break;
    case 5: advanceSaws<Lanes, false, 1, true>(state, settings, steps, count, reads); break;
    case 3: advanceSaws<Lanes, false, 1, false>(state, settings, steps, count, reads); break;
    default: advanceSaws<Lanes, false, 0, true>(state, settings, steps, count, reads); break;
    }

    for (size_t i = 0; i < count; ++i) {
        const float subGain = advanceSub(state.subPhase, in[i].frequencyHz, settings.rate, in[i].sub);
        const Float4 sub = subGain > 0.0f ? subTerms(sine, state.subPhase, subGain) : Float4{};
        const SawLevels levels = {steps.lower[i], steps.upper[i], steps.blend[i]};
        StereoSample sample = mixSaws<Lanes>(settings, reads, i, levels, in[i].pulse, sub);
        if (in[i].noise > kNoiseGate) {
            const float scale = 0.45f * in[i].noise;
            sample.left += scale * in[i].noiseDraw.left;
            sample.right += scale * in[i].noiseDraw.right;
        }
        out[i] = sample;
    }
}

template <typename Lanes>
[[gnu::always_inline]] inline void renderSawStackRunBody(VoiceOscillatorState& state, const SawTables& tables,
                                                         const SineTable& sine, const SawStackSettings& settings,
                                                         const VoiceOscillatorInputs* in, size_t count,
                                                         StereoSample* out)
{
    for (size_t done = 0; done < count; done += kRunChunk)
        renderSawStackChunk<Lanes, kRunChunk>(state, tables, sine, settings, in + done, std::min(kRunChunk, count - done),
                                   out + done);
}

void renderSawStackRunBaseline(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                               const SawStackSettings& settings, const VoiceOscillatorInputs* in, size_t count,
                               StereoSample* out)
{
    renderSawStackRunBody<BaselineLanes>(state, tables, sine, settings, in, count, out);
}

ZEMBRIK_WIDE_BUILD void renderSawStackRunWide(VoiceOscillatorState& state, const SawTables& tables,
                                              const SineTable& sine, const SawStackSettings& settings,
                                              const VoiceOscillatorInputs* in, size_t count, StereoSample* out)
{
    renderSawStackRunBody<WideLanes>(state, tables, sine, settings, in, count, out);
}

StereoSample renderSawStackBaseline(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                                    const SawStackSettings& settings, const VoiceOscillatorInputs& in)
{
    StereoSample out;
    renderSawStackChunk<BaselineLanes, 1>(state, tables, sine, settings, &in, 1, &out);
    return out;
}

ZEMBRIK_WIDE_BUILD StereoSample renderSawStackWide(VoiceOscillatorState& state, const SawTables& tables,
                                                   const SineTable& sine, const SawStackSettings& settings,
                                                   const VoiceOscillatorInputs& in)
{
    StereoSample out;
    renderSawStackChunk<WideLanes, 1>(state, tables, sine, settings, &in, 1, &out);
    return out;
}

} // namespace

SawStackSettings sawStackSettings(int32_t sawCount, double rate, uint32_t oversampling)
{
    const int row = (std::clamp(sawCount, int32_t{1}, int32_t{9}) - 1) / 2;
    SawStackSettings settings;
    settings.count = kMaskSizes[row];
    std::copy(std::begin(kMasks[row]), std::end(kMasks[row]), settings.positions);
    settings.gain = std::sqrt(9.0f / settings.count) * (settings.count == 1 ? 0.75f : 1.0f);
    for (int k = 0; k < kSawLanes; ++k) {
        const bool plays = k < settings.count;
        const int j = settings.positions[std::min(k, settings.count - 1)];
        settings.lanePosition[k] = j;
        settings.laneOffset[k] = kSawOffset[j];
        settings.laneLeft[k] = plays ? settings.gain * kSawGain[j] * kSawLeft[j] : 0.0f;
        settings.laneRight[k] = plays ? settings.gain * kSawGain[j] * kSawRight[j] : 0.0f;
    }
    settings.rate = rate;
    settings.samplePeriod = 1.0 / rate;
    settings.harmonicCeilingHz = harmonicCeilingHz(rate, oversampling);
    return settings;
}

StereoSample renderSawStack(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                            const SawStackSettings& settings, const VoiceOscillatorInputs& in)
{
    if (useWideBuild())
        return renderSawStackWide(state, tables, sine, settings, in);
    return renderSawStackBaseline(state, tables, sine, settings, in);
}

void renderSawStackRun(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                       const SawStackSettings& settings, const VoiceOscillatorInputs* in, size_t count,
                       StereoSample* out)
{
    if (useWideBuild())
        renderSawStackRunWide(state, tables, sine, settings, in, count, out);
    else
        renderSawStackRunBaseline(state, tables, sine, settings, in, count, out);
}

StereoSample drawNoise(Rng& rng)
{
    const auto sample = [&rng] { return static_cast<float>(2.0 * (next(rng) - 1.0) / 2147483648.0 - 1.0); };
    const float left = sample();
    return {left, sample()};
}

void advanceSawWalks(VoiceOscillatorState& state, Rng& rng, float lowCents, float highCents)
{
    for (int k = 0; k < kSawStackSize; ++k) {
        if (std::fabs(state.walk[k] - state.walkTarget[k]) < 0.05f)
            state.walkTarget[k] = lowCents + (highCents - lowCents) * fraction31(rng);
        state.walk[k] += 0.02f * (state.walkTarget[k] - state.walk[k]);
    }
}

} // namespace zembrik::dsp
