// The per-sample half of the wavetable oscillators: one voice's unison members in groups of
// lanes, eight in the AVX2 build and four in the baseline one. A group moves its phases in
// double, warps and reads its cycle in float and adds its members into the stereo sums lane
// by lane; every lane takes the steps, with the rounding, of a lone member, and the lanes are
// added across in one fixed order, so both builds give the same samples. Each call picks the
// build the CPU runs.

#include "wavetable_osc.h"

#include "lane_math.h"
#include "wide_build.h"

#include <cstring>
#include <type_traits>

namespace zembrik::dsp {

namespace {

constexpr float kCrossfadeStep = 1.0f / 256.0f; // a new cycle fades in over 256 samples

// A lane width's vectors: Float8 groups (with Double4 halves) in the wide build, Float4 groups
// (with Double2 halves) in the baseline one.
template <int Width>
struct Lanes;

template <>
struct Lanes<8> {
    using Floats = Float8;
    using Ints = Int8;
    using Doubles = Double4;
    using HalfFloats = Float4;
    using HalfMask = int64_t __attribute__((vector_size(32)));
};

using Float2 = float __attribute__((vector_size(8)));

template <>
struct Lanes<4> {
    using Floats = Float4;
    using Ints = Int4;
    using Doubles = Double2;
    using HalfFloats = Float2;
    using HalfMask = int64_t __attribute__((vector_size(16)));
};

// The stereo sums keep the lanes of an eight-member group apart until the end, so that both
// widths add the same numbers in the same order.
constexpr int kSumLanes = 8;

template <typename Vector, typename Scalar>
ZEMBRIK_LANE_INLINE Vector loadLanes(const Scalar* p)
{
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Scalar, typename Vector>
ZEMBRIK_LANE_INLINE void storeLanes(Scalar* p, Vector v)
{
    std::memcpy(p, &v, sizeof v);
}

// The lanes 0, 1, ... n - 1 of a vector of n lanes.
template <typename Vector>
ZEMBRIK_LANE_INLINE Vector laneNumbers()
{
    Vector v{};
    for (int m = 0; m < static_cast<int>(sizeof(Vector) / sizeof(v[0])); ++m)
        v[m] = m;
    return v;
}

// Whether every lane of a comparison's result is true: the lanes and-ed pairwise.
template <typename Mask>
ZEMBRIK_LANE_INLINE bool allLanes(Mask mask)
{
    if constexpr (sizeof(Mask) / sizeof(mask[0]) == 4)
        mask &= __builtin_shufflevector(mask, mask, 2, 3, 0, 1);
    return (mask[0] & mask[1]) != 0;
}

// A half group's cents of detune this sample, in double: lane by lane, as GCC turns the
// whole-vector conversion into several steps.
template <typename Doubles, typename HalfFloats>
ZEMBRIK_LANE_INLINE Doubles centsOf(const WavetableOscCall& osc, int j, float r, const WavetableVoiceInputs& in)
{
    const HalfFloats cents =
        (loadLanes<HalfFloats>(osc.centsFrom + j) + loadLanes<HalfFloats>(osc.centsChange + j) * r) * in.bloom +
        loadLanes<HalfFloats>(osc.position + j) * in.extraSpreadCents;
    if constexpr (sizeof(HalfFloats) == 16)
        return Doubles{cents[0], cents[1], cents[2], cents[3]};
    else
        return Doubles{cents[0], cents[1]};
}

template <typename HalfFloats, typename Doubles>
ZEMBRIK_LANE_INLINE auto joinFloats(Doubles low, Doubles high)
{
    const HalfFloats a = __builtin_convertvector(low, HalfFloats);
    const HalfFloats b = __builtin_convertvector(high, HalfFloats);
    if constexpr (sizeof(HalfFloats) == 16)
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    else
        return __builtin_shufflevector(a, b, 0, 1, 2, 3);
}

// Each lane's phase moved by its detune factor (centFactor) times the cycles per sample.
template <typename Doubles>
ZEMBRIK_LANE_INLINE Doubles movedPhases(Doubles phase, Doubles cents, double cyclesPerSample)
{
    return phase + centFactorLanes(cents) * cyclesPerSample;
}

// wrapPhase of each lane of two halves; a lane beyond the usual 0 .. 2 takes the careful way.
template <typename Doubles>
ZEMBRIK_LANE_INLINE void wrapPhases(Doubles& low, Doubles& high)
{
    if (allLanes((low >= 0.0) & (low < 2.0) & (high >= 0.0) & (high < 2.0))) {
        low = low < 1.0 ? low : low - 1.0;
        high = high < 1.0 ? high : high - 1.0;
        return;
    }
    for (int m = 0; m < static_cast<int>(sizeof(Doubles) / sizeof(double)); ++m) {
        low[m] = wrapPhase(low[m]);
        high[m] = wrapPhase(high[m]);
    }
}

// The Catmull-Rom points of a group of reads of a cycle: yBefore .. y2 hold the samples
// index - 1 .. index + 2 of each lane, wrapped. The wrap guard makes each lane's four
// samples one load from the wrapped index - 1 (as an unsigned offset, which spares a sign
// extension per read).
using Offsets8 = uint32_t __attribute__((vector_size(32)));
using Offsets4 = uint32_t __attribute__((vector_size(16)));

template <typename Floats>
struct Neighbourhoods {
    Floats yBefore, y0, y1, y2;
};

template <typename Floats, typename Ints>
ZEMBRIK_LANE_INLINE Neighbourhoods<Floats> neighbourhoods(const PlayedCycle& cycle, Ints index)
{
    using Offsets = std::conditional_t<sizeof(Ints) == 32, Offsets8, Offsets4>;
    const Offsets first = reinterpret_cast<Offsets>((index - 1) & (kCycleLength - 1));
    const float* samples = cycle.data();
    if constexpr (sizeof(Floats) == 32) {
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

// Stereo sums kept lane by lane: an eight-member group's lanes in Count vectors.
template <typename Floats, int Count>
struct LaneSums {
    Floats left[Count], right[Count];
};

template <typename Floats, int Count>
ZEMBRIK_LANE_INLINE void addTo(LaneSums<Floats, Count>& bus, const LaneSums<Floats, Count>& oscillator)
{
    for (int h = 0; h < Count; ++h) {
        bus.left[h] += oscillator.left[h];
        bus.right[h] += oscillator.right[h];
    }
}

// The eight lanes of a sum, halves added.
ZEMBRIK_LANE_INLINE Float4 eightLanes(const Float8 (&sum)[1])
{
    return __builtin_shufflevector(sum[0], sum[0], 0, 1, 2, 3) + __builtin_shufflevector(sum[0], sum[0], 4, 5, 6, 7);
}

ZEMBRIK_LANE_INLINE Float4 eightLanes(const Float4 (&sum)[2])
{
    return sum[0] + sum[1];
}

// Read phases become warped positions in the cycle, 0 .. kCycleLength.
template <WarpMode Mode, typename Floats>
ZEMBRIK_LANE_INLINE void warpPositions(float shape, Floats* position, int groups)
{
    for (int g = 0; g < groups; ++g)
        position[g] = warpPhases<Mode>(shape, position[g]) * static_cast<float>(kCycleLength);
}

// One voice's three oscillators in one sample, in groups of Width members. Each step runs
// over every sounding oscillator before the next step, so that the processor works on the
// three oscillators' chains of dependent steps side by side. Members beyond an oscillator's
// count keep their phases; the lanes they leave free read a stand-in phase, weighted by zero.
template <int Width>
ZEMBRIK_LANE_INLINE WavetableBuses renderOscillators(VoiceOscState (&states)[voiceOscillatorCount],
                                                     const WavetableCallSetup& setup, const WavetableVoiceInputs& in)
{
    using L = Lanes<Width>;
    using Floats = typename L::Floats;
    using Doubles = typename L::Doubles;
    using HalfMask = typename L::HalfMask;
    using HalfFloats = typename L::HalfFloats;
    constexpr int half = Width / 2;
    constexpr int maxGroups = maxUnison / Width;
    constexpr int sumsPerGroup = kSumLanes / Width; // group g adds into sum g % sumsPerGroup
    constexpr double standIn = 0.25;
    const float r = in.ramp;

    bool plays[voiceOscillatorCount];
    Floats positions[voiceOscillatorCount][maxGroups];

    // The phases, in double, and the read phases, in float.
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const WavetableOscCall& osc = setup.osc[k];
        VoiceOscState& state = states[k];
        plays[k] = osc.sounds && state.builtGeneration != 0;
        if (!plays[k])
            continue;
        const double cyclesPerSample = (osc.ratioFrom + osc.ratioChange * r) * in.frequencyHz / setup.rate;
        for (int g = 0, j = 0; j < osc.count; ++g, j += Width) {
            const int members = osc.count - j;
            const HalfMask activeLow = laneNumbers<HalfMask>() < members;
            const HalfMask activeHigh = laneNumbers<HalfMask>() + half < members;
            double* phases = state.unisonPhase + j;
            const Doubles lowBefore = loadLanes<Doubles>(phases);
            const Doubles highBefore = loadLanes<Doubles>(phases + half);
            const Doubles lowCents = centsOf<Doubles, HalfFloats>(osc, j, r, in);
            const Doubles highCents = centsOf<Doubles, HalfFloats>(osc, j + half, r, in);
            Doubles low = activeLow ? movedPhases(lowBefore, lowCents, cyclesPerSample) : Doubles{} + standIn;
            Doubles high = activeHigh ? movedPhases(highBefore, highCents, cyclesPerSample) : Doubles{} + standIn;
            wrapPhases(low, high);
            storeLanes(phases, activeLow ? low : lowBefore);
            storeLanes(phases + half, activeHigh ? high : highBefore);
            positions[k][g] = joinFloats<HalfFloats>(low, high);
        }
    }

    // The warps, then the positions in the cycle. A float phase times the cycle length is
    // exact in float, so the index and the fraction are those a read in double finds.
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        if (!plays[k])
            continue;
        const WavetableOscCall& osc = setup.osc[k];
        const int groups = (osc.count + Width - 1) / Width;
        switch (osc.warp.mode) {
        case WarpMode::bend: warpPositions<WarpMode::bend>(osc.warp.shape, positions[k], groups); break;
        case WarpMode::sync: warpPositions<WarpMode::sync>(osc.warp.shape, positions[k], groups); break;
        case WarpMode::formant: warpPositions<WarpMode::formant>(osc.warp.shape, positions[k], groups); break;
        case WarpMode::pulseWidth: warpPositions<WarpMode::pulseWidth>(osc.warp.shape, positions[k], groups); break;
        case WarpMode::squeeze: warpPositions<WarpMode::squeeze>(osc.warp.shape, positions[k], groups); break;
        case WarpMode::quantize: warpPositions<WarpMode::quantize>(osc.warp.shape, positions[k], groups); break;
        case WarpMode::off: warpPositions<WarpMode::off>(osc.warp.shape, positions[k], groups); break;
        }
    }

    // The reads, the crossfade and the pan, summed lane by lane: each oscillator's members
    // (an eight-member group in sumsPerGroup vectors), then its bus. Every index into the sums
    // is known at compile time, so they stay in registers.
    using Sums = LaneSums<Floats, sumsPerGroup>;
    Sums direct{}, filtered{};
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        if (!plays[k])
            continue;
        const WavetableOscCall& osc = setup.osc[k];
        VoiceOscState& state = states[k];
        const bool fading = state.crossfade < 1.0f;
        Sums sums{};
        for (int eight = 0; eight < osc.count; eight += kSumLanes)
            for (int h = 0; h < sumsPerGroup; ++h) {
                const int j = eight + h * Width; // the group's first member
                if (j >= osc.count)
                    break;
                const Floats position = positions[k][j / Width];
                const auto active = laneNumbers<typename L::Ints>() < osc.count - j;
                const auto index = __builtin_convertvector(position, typename L::Ints); // >= 0: truncation is floor
                const Floats t = position - __builtin_convertvector(index, Floats);
                Floats value = interpolate(neighbourhoods<Floats>(state.cycle, index), t);
                if (fading) {
                    const Floats before = interpolate(neighbourhoods<Floats>(state.previousCycle, index), t);
                    value = before + (value - before) * state.crossfade;
                }
                const Floats leftGain = loadLanes<Floats>(osc.leftFrom + j) + loadLanes<Floats>(osc.leftChange + j) * r;
                const Floats rightGain =
                    loadLanes<Floats>(osc.rightFrom + j) + loadLanes<Floats>(osc.rightChange + j) * r;
                sums.left[h] += active ? value * leftGain : Floats{};
                sums.right[h] += active ? value * rightGain : Floats{};
            }
        if (fading)
            state.crossfade = state.crossfade + kCrossfadeStep < 1.0f ? state.crossfade + kCrossfadeStep : 1.0f;
        if (osc.direct)
            addTo(direct, sums);
        else
            addTo(filtered, sums);
    }

    // Each sum's eight lanes added pairwise (halves, pairs, the last two), the four sums side
    // by side.
    const Float4 directLeft = eightLanes(direct.left), directRight = eightLanes(direct.right);
    const Float4 filteredLeft = eightLanes(filtered.left), filteredRight = eightLanes(filtered.right);
    const Float4 directPairs = __builtin_shufflevector(directLeft, directRight, 0, 1, 4, 5) +
                               __builtin_shufflevector(directLeft, directRight, 2, 3, 6, 7);
    const Float4 filteredPairs = __builtin_shufflevector(filteredLeft, filteredRight, 0, 1, 4, 5) +
                                 __builtin_shufflevector(filteredLeft, filteredRight, 2, 3, 6, 7);
    const Float4 total = __builtin_shufflevector(directPairs, filteredPairs, 0, 2, 4, 6) +
                         __builtin_shufflevector(directPairs, filteredPairs, 1, 3, 5, 7);
    WavetableBuses buses;
    buses.direct = {total[0], total[1]};
    buses.filtered = {total[2], total[3]};
    return buses;
}

WavetableBuses renderBaseline(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                              const WavetableVoiceInputs& in)
{
    return renderOscillators<4>(states, setup, in);
}

ZEMBRIK_WIDE_BUILD WavetableBuses renderWide(VoiceOscState (&states)[voiceOscillatorCount],
                                             const WavetableCallSetup& setup, const WavetableVoiceInputs& in)
{
    return renderOscillators<8>(states, setup, in);
}

} // namespace

WavetableBuses renderWavetableOscillators(VoiceOscState (&states)[voiceOscillatorCount],
                                          const WavetableCallSetup& setup,
                                          const WavetableVoiceInputs& in)
{
    // A patch that plays no wavetable oscillator pays only for this test.
    if (!setup.osc[0].sounds && !setup.osc[1].sounds && !setup.osc[2].sounds)
        return {};
    return useWideBuild() ? renderWide(states, setup, in) : renderBaseline(states, setup, in);
}

} // namespace zembrik::dsp
