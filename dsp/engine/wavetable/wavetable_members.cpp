// The sounding half of the wavetable oscillators: one voice's unison members in groups of
// lanes, eight in the AVX2 build and four in the baseline one. A group moves its phases in
// double, warps and reads its cycle in float and adds its members into the stereo sums lane
// by lane; every lane takes the steps of a lone member, and the lanes are added across in one
// fixed order, so the builds differ by the rounding of the AVX2 build's fused multiply-adds
// alone, and a run gives the samples of as many single samples. A run is worked step by step
// over its samples (the phases, the warps, the reads, the pans), so that only the phases wait
// from sample to sample, and the oscillators whose detune holds still move theirs in one
// loop, side by side; the reads find their offsets in memory. The AVX2 build hands the warps
// and the reads to an AVX-512 build where the CPU has one. Each call picks the build the CPU
// runs.

#include "engine/wavetable/wavetable_osc.h"
#include "engine/wavetable/wavetable_reads.h"
#include "engine/wavetable/wavetable_warp_run.h"
#include "engine/wavetable/wavetable_widest.h"

#include "engine/math/lane_math.h"
#include "common/wide_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace zembrik::dsp {

namespace {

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

// The two halves of a group's floats, in double: lane by lane, as GCC turns the whole-vector
// conversion into several steps.
template <typename Doubles, typename Floats>
ZEMBRIK_LANE_INLINE Doubles lowHalf(Floats x)
{
    if constexpr (sizeof(Floats) == 32)
        return Doubles{x[0], x[1], x[2], x[3]};
    else
        return Doubles{x[0], x[1]};
}

template <typename Doubles, typename Floats>
ZEMBRIK_LANE_INLINE Doubles highHalf(Floats x)
{
    if constexpr (sizeof(Floats) == 32)
        return Doubles{x[4], x[5], x[6], x[7]};
    else
        return Doubles{x[2], x[3]};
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

// Stereo sums kept lane by lane: an eight-member group's lanes in Count vectors. Here and
// below, a bound from an int template argument is written size_t{...}: the size type, which
// the compiler checks is no narrowing.
template <typename Floats, int Count>
struct LaneSums {
    Floats left[size_t{Count}], right[size_t{Count}];
};

// The eight lanes of a sum, halves added.
ZEMBRIK_LANE_INLINE Float4 eightLanes(const Float8 (&sum)[1])
{
    return __builtin_shufflevector(sum[0], sum[0], 0, 1, 2, 3) + __builtin_shufflevector(sum[0], sum[0], 4, 5, 6, 7);
}

ZEMBRIK_LANE_INLINE Float4 eightLanes(const Float4 (&sum)[2])
{
    return sum[0] + sum[1];
}

// What the phase step keeps in registers from sample to sample, per group of members: the
// phases and the per-call values of the detune.
template <int Width>
struct PhaseGroup {
    using L = Lanes<Width>;
    typename L::Floats centsFrom, centsChange, position;
    typename L::HalfMask activeLow, activeHigh; // lanes of members, per half
    typename L::Doubles low, high;              // phases of the two halves
    typename L::Doubles lowBefore, highBefore;  // the phases before the run
};

// What stays put over a run. A per-call value that moves by a change of +0 (bit for bit)
// times a ramp of +0 or more (finite) moves by +0 in every sample: it is the same in all of
// them, and its work is done once for the run. The members' frequency factors stay put when
// their cents do and the bloom and the extra spread stay as they are, bit for bit; their
// gains when the pans do.
struct SteadyInputs {
    bool ramp = true;   // every ramp +0 or more, finite
    bool detune = true; // that, and the same bloom and extra spread in every sample
};

// The bits of the floats +0 up to the largest finite float lie below those of +infinity; -0,
// the other negatives and NaN lie above. The tests are and-ed as integers, without branches.
inline SteadyInputs steadyInputs(const WavetableVoiceInputs* in, size_t n)
{
    constexpr uint32_t largestFinite = std::bit_cast<uint32_t>(std::numeric_limits<float>::max());
    const uint32_t bloom = std::bit_cast<uint32_t>(in[0].bloom);
    const uint32_t extra = std::bit_cast<uint32_t>(in[0].extraSpreadCents);
    uint32_t ramp = 1, detune = 1;
    for (size_t i = 0; i < n; ++i) {
        ramp &= static_cast<uint32_t>(std::bit_cast<uint32_t>(in[i].ramp) <= largestFinite);
        detune &= static_cast<uint32_t>(std::bit_cast<uint32_t>(in[i].bloom) == bloom) &
                  static_cast<uint32_t>(std::bit_cast<uint32_t>(in[i].extraSpreadCents) == extra);
    }
    return {ramp != 0, (ramp & detune) != 0};
}

// Whether the changes of a per-call value are +0 for every member.
inline bool noChange(const float (&change)[maxUnison], int count)
{
    bool none = true;
    for (int j = 0; j < std::min(count, maxUnison); ++j)
        none &= std::bit_cast<uint32_t>(change[j]) == 0;
    return none;
}

// A group's cents of detune in one sample, and their frequency factors, per half.
template <int Width, typename Doubles>
ZEMBRIK_LANE_INLINE void frequencyFactors(const PhaseGroup<Width>& group, const WavetableVoiceInputs& in, Doubles& low,
                                          Doubles& high)
{
    const typename Lanes<Width>::Floats cents =
        unfused((group.centsFrom + unfused(group.centsChange * in.ramp)) * in.bloom) +
        unfused(group.position * in.extraSpreadCents);
    low = centFactorLanes(lowHalf<Doubles>(cents));
    high = centFactorLanes(highHalf<Doubles>(cents));
}

// The phases of one oscillator's Groups groups of members over n samples, and the read phase
// of every lane and sample, groups of a sample side by side. Only the phases carry from sample
// to sample, so this step is a short chain of dependent steps; the warps and the reads,
// which take most of the work, follow in steps whose samples are independent. The lanes
// beyond the oscillator's count move along as members do (their reads are weighted by zero),
// and get their phases back at the end.
// Steady: the frequency factors are those of the first sample throughout (SteadyInputs).
template <int Width, int Groups, bool Steady, bool Checked>
ZEMBRIK_LANE_INLINE void movePhases(PhaseGroup<Width>* groups,
                                    const typename Lanes<Width>::Doubles (&steadyLow)[size_t{Groups}],
                                    const typename Lanes<Width>::Doubles (&steadyHigh)[size_t{Groups}],
                                    const double* cyclesPerSample, const WavetableVoiceInputs* in, size_t n,
                                    typename Lanes<Width>::Floats* readPhases)
{
    using Doubles = typename Lanes<Width>::Doubles;
    for (size_t i = 0; i < n; ++i) {
        for (size_t g = 0; g < Groups; ++g) {
            PhaseGroup<Width>& group = groups[g];
            Doubles factorLow, factorHigh;
            if constexpr (Steady) {
                factorLow = steadyLow[g];
                factorHigh = steadyHigh[g];
            } else {
                frequencyFactors(group, in[i], factorLow, factorHigh);
            }
            group.low = group.low + factorLow * cyclesPerSample[i];
            group.high = group.high + factorHigh * cyclesPerSample[i];
            if constexpr (Checked) {
                wrapPhases(group.low, group.high);
            } else {
                group.low = group.low < 1.0 ? group.low : group.low - 1.0;
                group.high = group.high < 1.0 ? group.high : group.high - 1.0;
            }
            readPhases[i * Groups + g] = joinFloats<typename Lanes<Width>::HalfFloats>(group.low, group.high);
        }
    }
}

// Whether phases 0 .. 1 (every lane) moved by factors times at most `most` cycles per sample
// stay below 2 without a check: each factor is 0 or more and its product with `most` below 1.
// A product rounds no higher for a smaller number of cycles, and a phase below 1 plus a step
// below 1 rounds below 2.
template <typename Doubles>
ZEMBRIK_LANE_INLINE bool movesLessThanACycle(Doubles phase, Doubles factor, double most)
{
    return allLanes((phase >= 0.0) & (phase < 1.0) & (factor >= 0.0) & (factor * most < 1.0));
}

// An oscillator's phases left for the steady loop of all oscillators (moveSteadyPhases):
// its groups as set up, their steady factors and the steps of its samples.
template <int Width>
struct SteadyPhases {
    static constexpr int maxGroups = maxUnison / Width;
    int groups = 0;
    VoiceOscState* state = nullptr;
    typename Lanes<Width>::Floats* readPhases = nullptr;
    PhaseGroup<Width> group[size_t{maxGroups}];
    typename Lanes<Width>::Doubles factorLow[size_t{maxGroups}], factorHigh[size_t{maxGroups}];
    const double* cyclesPerSample = nullptr; // ownSteps or a VoiceSteps' cycles
    double ownSteps[kWavetableChunk];
};

// A voice's frequency in cycles per sample over a run, frequency / rate, worked out for the
// first oscillator whose ratio holds at a power of two and taken by every such oscillator:
// ratio x (frequency / rate) is then (ratio x frequency) / rate to the bit, a product by a
// power of two being exact. A ratio of 1 takes the steps as they are.
struct VoiceSteps {
    bool ready = false;
    bool forward = true; // every step 0 or more
    double most = 0.0;   // the largest step, 0 or more
    double cycles[kWavetableChunk];
};

// Whether an oscillator's ratio stays at one power of two, 1/256 .. 256, over a run whose
// ramps are all +0 or more and finite (SteadyInputs::ramp): its change is then +0 times a
// ramp, adding +0.
inline bool ratioIsPowerOfTwo(const WavetableOscCall& osc, bool steadyRamp)
{
    const uint32_t bits = std::bit_cast<uint32_t>(osc.ratioFrom);
    const uint32_t exponent = bits >> 23;
    return steadyRamp && std::bit_cast<uint32_t>(osc.ratioChange) == 0 && (bits & 0x7FFFFFu) == 0 &&
           exponent >= 127 - 8 && exponent <= 127 + 8;
}

// The steps of a run's samples in cycles, (ratio x frequency) / rate with the ratio moving from
// ratioFrom by ratioChange along the ramp, several samples' divisions at once; the largest
// step (0 or more) and whether every step is 0 or more, lane by lane.
template <typename Doubles>
ZEMBRIK_LANE_INLINE void cycleSteps(float ratioFrom, float ratioChange, double rate, const WavetableVoiceInputs* in,
                                    size_t n, double* cyclesPerSample, double& most, bool& forward)
{
    most = 0.0;
    forward = true;
    constexpr size_t lanes = sizeof(Doubles) / sizeof(double);
    Doubles mostLanes{};
    auto forwardLanes = Doubles{} == Doubles{};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        Doubles ratio, frequency;
        for (size_t m = 0; m < lanes; ++m) {
            ratio[m] = ratioFrom + ratioChange * in[i + m].ramp;
            frequency[m] = in[i + m].frequencyHz;
        }
        const Doubles cycles = ratio * frequency / rate;
        storeLanes(cyclesPerSample + i, cycles);
        forwardLanes &= cycles >= 0.0;
        mostLanes = cycles > mostLanes ? cycles : mostLanes;
    }
    for (size_t m = 0; m < lanes; ++m) {
        forward &= forwardLanes[m] != 0;
        most = mostLanes[m] > most ? mostLanes[m] : most;
    }
    for (; i < n; ++i) {
        const float r = in[i].ramp;
        cyclesPerSample[i] = (ratioFrom + ratioChange * r) * in[i].frequencyHz / rate;
        forward &= cyclesPerSample[i] >= 0.0;
        most = cyclesPerSample[i] > most ? cyclesPerSample[i] : most;
    }
}

// The phases before a run back into the state for the lanes beyond the count.
template <int Width>
ZEMBRIK_LANE_INLINE void storePhases(VoiceOscState& state, const PhaseGroup<Width>& group, int g)
{
    storeLanes(state.unisonPhase + g * Width, group.activeLow ? group.low : group.lowBefore);
    storeLanes(state.unisonPhase + g * Width + Width / 2, group.activeHigh ? group.high : group.highBefore);
}

// Sets up one oscillator's phases over a run and moves them, or, when its factors are steady
// and its wraps need no check, leaves them in `steady` for the loop of all such oscillators.
template <int Width, int Groups, bool Steady>
ZEMBRIK_LANE_INLINE void advancePhases(VoiceOscState& state, const WavetableOscCall& osc, double rate,
                                       const WavetableVoiceInputs* in, size_t n, bool steadyRamp,
                                       VoiceSteps& voiceSteps, typename Lanes<Width>::Floats* readPhases,
                                       SteadyPhases<Width>& steady)
{
    using L = Lanes<Width>;
    using Floats = typename L::Floats;
    using Doubles = typename L::Doubles;
    using HalfMask = typename L::HalfMask;
    constexpr int half = Width / 2;

    // A steady oscillator sets its groups up where the steady loop takes them.
    PhaseGroup<Width> ownGroups[size_t{Groups}];
    PhaseGroup<Width>* groups = Steady ? steady.group : ownGroups;
    for (int g = 0; g < Groups; ++g) {
        const int j = g * Width;
        PhaseGroup<Width>& group = groups[g];
        group.centsFrom = loadLanes<Floats>(osc.centsFrom + j);
        group.centsChange = loadLanes<Floats>(osc.centsChange + j);
        group.position = loadLanes<Floats>(osc.position + j);
        group.activeLow = laneNumbers<HalfMask>() < osc.count - j;
        group.activeHigh = laneNumbers<HalfMask>() + half < osc.count - j;
        group.low = group.lowBefore = loadLanes<Doubles>(state.unisonPhase + j);
        group.high = group.highBefore = loadLanes<Doubles>(state.unisonPhase + j + half);
    }
    // The steps are worked out in `steady`, where the steady loop reads them, or taken from
    // the voice's own; an oscillator that moves its own phases uses them there too, and the
    // next oscillator takes `steady` over.
    double most = 0.0;
    bool forward = true;
    if (ratioIsPowerOfTwo(osc, steadyRamp)) {
        if (!voiceSteps.ready) {
            cycleSteps<Doubles>(1.0f, 0.0f, rate, in, n, voiceSteps.cycles, voiceSteps.most, voiceSteps.forward);
            voiceSteps.ready = true;
        }
        const double ratio = osc.ratioFrom;
        most = ratio * voiceSteps.most;
        forward = voiceSteps.forward;
        if (ratio == 1.0) {
            steady.cyclesPerSample = voiceSteps.cycles;
        } else {
            for (size_t i = 0; i < n; ++i)
                steady.ownSteps[i] = ratio * voiceSteps.cycles[i];
            steady.cyclesPerSample = steady.ownSteps;
        }
    } else {
        cycleSteps<Doubles>(osc.ratioFrom, osc.ratioChange, rate, in, n, steady.ownSteps, most, forward);
        steady.cyclesPerSample = steady.ownSteps;
    }
    const double* cyclesPerSample = steady.cyclesPerSample;

    Doubles steadyLow[size_t{Groups}], steadyHigh[size_t{Groups}];
    bool checked = true;
    if constexpr (Steady) {
        // Steady factors that move no phase by a cycle or more leave every phase 0 .. 2 before
        // its wrap: the wrap needs no check.
        checked = !forward;
        for (int g = 0; g < Groups; ++g) {
            frequencyFactors(groups[g], in[0], steadyLow[g], steadyHigh[g]);
            checked |= !movesLessThanACycle(groups[g].low, steadyLow[g], most) ||
                       !movesLessThanACycle(groups[g].high, steadyHigh[g], most);
        }
    }
    if constexpr (Steady) {
        if (!checked) {
            steady.groups = Groups;
            steady.state = &state;
            steady.readPhases = readPhases;
            for (int g = 0; g < Groups; ++g) {
                steady.factorLow[g] = steadyLow[g];
                steady.factorHigh[g] = steadyHigh[g];
            }
            return;
        }
    }
    if (checked)
        movePhases<Width, Groups, Steady, true>(groups, steadyLow, steadyHigh, cyclesPerSample, in, n, readPhases);
    else
        movePhases<Width, Groups, Steady, false>(groups, steadyLow, steadyHigh, cyclesPerSample, in, n, readPhases);

    for (int g = 0; g < Groups; ++g)
        storePhases(state, groups[g], g);
}

// The groups the oscillators left in `steady`, Total in all, handed to the steady loop of the
// AVX-512 build: each group's halves side by side, and back.
template <int Total, int Width>
ZEMBRIK_LANE_INLINE void moveSteadyPhasesInWidest(SteadyPhases<Width>* steady, int oscillators, size_t n)
{
    using Doubles = typename Lanes<Width>::Doubles;
    constexpr int half = Width / 2;
    alignas(64) double phase[size_t{Total * Width}], factor[size_t{Total * Width}];
    const double* cycles[size_t{Total}];
    float* out[size_t{Total}];
    size_t stride[size_t{Total}];
    int t = 0;
    for (int k = 0; k < oscillators; ++k)
        for (int g = 0; g < steady[k].groups; ++g, ++t) {
            storeLanes(phase + t * Width, steady[k].group[g].low);
            storeLanes(phase + t * Width + half, steady[k].group[g].high);
            storeLanes(factor + t * Width, steady[k].factorLow[g]);
            storeLanes(factor + t * Width + half, steady[k].factorHigh[g]);
            cycles[t] = steady[k].cyclesPerSample;
            out[t] = reinterpret_cast<float*>(steady[k].readPhases + g);
            stride[t] = static_cast<size_t>(steady[k].groups);
        }
    moveSteadyPhasesWidest(phase, factor, cycles, out, stride, Total, n);
    t = 0;
    for (int k = 0; k < oscillators; ++k)
        for (int g = 0; g < steady[k].groups; ++g, ++t) {
            steady[k].group[g].low = loadLanes<Doubles>(phase + t * Width);
            steady[k].group[g].high = loadLanes<Doubles>(phase + t * Width + half);
            storePhases(*steady[k].state, steady[k].group[g], g);
        }
}

// The phases the oscillators left in `steady`, Total groups in all, in one loop over the
// samples: the oscillators' chains of dependent steps side by side. Each group takes the
// steps of movePhases (steady, unchecked). The groups' values are copied into arrays of the
// loop's own, which no store of the loop reaches; the groups fill all Total of them.
template <int Width, int Total>
ZEMBRIK_LANE_INLINE void moveSteadyPhases(SteadyPhases<Width>* steady, int oscillators, size_t n)
{
    if constexpr (Width == 8) {
        if (useWidestBuild())
            return moveSteadyPhasesInWidest<Total>(steady, oscillators, n);
    }
    using L = Lanes<Width>;
    using Doubles = typename L::Doubles;
    Doubles low[size_t{Total}], high[size_t{Total}], factorLow[size_t{Total}], factorHigh[size_t{Total}];
    const double* cycles[size_t{Total}];
    typename L::Floats* out[size_t{Total}];
    size_t stride[size_t{Total}];
    int t = 0;
    for (int k = 0; k < oscillators; ++k)
        for (int g = 0; g < steady[k].groups; ++g, ++t) {
            low[t] = steady[k].group[g].low;
            high[t] = steady[k].group[g].high;
            factorLow[t] = steady[k].factorLow[g];
            factorHigh[t] = steady[k].factorHigh[g];
            cycles[t] = steady[k].cyclesPerSample;
            out[t] = steady[k].readPhases + g;
            stride[t] = static_cast<size_t>(steady[k].groups);
        }
    for (size_t i = 0; i < n; ++i)
        for (int u = 0; u < Total; ++u) {
            low[u] = low[u] + factorLow[u] * cycles[u][i];
            high[u] = high[u] + factorHigh[u] * cycles[u][i];
            low[u] = low[u] < 1.0 ? low[u] : low[u] - 1.0;
            high[u] = high[u] < 1.0 ? high[u] : high[u] - 1.0;
            out[u][i * stride[u]] = joinFloats<typename L::HalfFloats>(low[u], high[u]);
        }
    t = 0;
    for (int k = 0; k < oscillators; ++k)
        for (int g = 0; g < steady[k].groups; ++g, ++t) {
            steady[k].group[g].low = low[t];
            steady[k].group[g].high = high[t];
            storePhases(*steady[k].state, steady[k].group[g], g);
        }
}

// moveSteadyPhases for a number of groups known at run time, 1 .. Total.
template <int Width, int Total = voiceOscillatorCount * maxUnison / Width>
ZEMBRIK_LANE_INLINE void moveSteadyPhases(int total, SteadyPhases<Width>* steady, int oscillators, size_t n)
{
    if constexpr (Total > 1)
        if (total < Total)
            return moveSteadyPhases<Width, Total - 1>(total, steady, oscillators, n);
    moveSteadyPhases<Width, Total>(steady, oscillators, n);
}

// advancePhases for a number of groups known at run time, 1 .. Groups.
template <int Width, int Groups = maxUnison / Width>
ZEMBRIK_LANE_INLINE void advancePhases(int groups, bool steady, VoiceOscState& state, const WavetableOscCall& osc,
                                       double rate, const WavetableVoiceInputs* in, size_t n, bool steadyRamp,
                                       VoiceSteps& voiceSteps, typename Lanes<Width>::Floats* readPhases,
                                       SteadyPhases<Width>& left)
{
    if constexpr (Groups > 1)
        if (groups < Groups)
            return advancePhases<Width, Groups - 1>(groups, steady, state, osc, rate, in, n, steadyRamp, voiceSteps,
                                                    readPhases, left);
    if (steady)
        advancePhases<Width, Groups, true>(state, osc, rate, in, n, steadyRamp, voiceSteps, readPhases, left);
    else
        advancePhases<Width, Groups, false>(state, osc, rate, in, n, steadyRamp, voiceSteps, readPhases, left);
}

// The warps of an oscillator's read phases (wavetable_warp_run.h), in the AVX-512 build where
// the wide build runs on a CPU that has one.
template <int Width, typename Floats>
ZEMBRIK_LANE_INLINE void warpRun(const PhaseWarp& warp, Floats* position, size_t count)
{
    if constexpr (Width == 8) {
        if (useWidestBuild()) {
            warpPositionsWidest(warp, reinterpret_cast<float*>(position), count);
            return;
        }
    }
    warpPositions<Floats>(warp, position, count);
}

// The reads of an oscillator's positions (wavetable_reads.h), likewise.
template <int Width, typename Floats>
ZEMBRIK_LANE_INLINE void readRun(VoiceOscState& state, Floats* positions, size_t n, int groupsPerSample)
{
    if constexpr (Width == 8) {
        if (useWidestBuild()) {
            readValuesWidest(state, reinterpret_cast<float*>(positions), n, groupsPerSample);
            return;
        }
    }
    readValues<Floats>(state, positions, n, groupsPerSample);
}

// Each sample's members panned and summed lane by lane (an eight-member group in
// sumsPerGroup vectors), the lanes beyond the count weighted by zero, then added into the
// bus's sums of that sample (First: the bus's first oscillator, added to zero sums). Steady:
// the gains are those of the first sample throughout (SteadyInputs).
template <int Width, int Groups, bool Steady, bool First, typename Sums>
ZEMBRIK_LANE_INLINE void panValues(const WavetableOscCall& osc, const WavetableVoiceInputs* in,
                                   const typename Lanes<Width>::Floats* values, size_t n, Sums* bus)
{
    using L = Lanes<Width>;
    using Floats = typename L::Floats;
    constexpr int sumsPerGroup = kSumLanes / Width; // group g adds into sum g % sumsPerGroup
    Floats leftFrom[size_t{Groups}], leftChange[size_t{Groups}], rightFrom[size_t{Groups}], rightChange[size_t{Groups}];
    typename L::Ints active[size_t{Groups}];
    for (int g = 0; g < Groups; ++g) {
        const int j = g * Width;
        leftFrom[g] = loadLanes<Floats>(osc.leftFrom + j);
        leftChange[g] = loadLanes<Floats>(osc.leftChange + j);
        rightFrom[g] = loadLanes<Floats>(osc.rightFrom + j);
        rightChange[g] = loadLanes<Floats>(osc.rightChange + j);
        active[g] = laneNumbers<typename L::Ints>() < osc.count - j;
        if constexpr (Steady) { // from + change * ramp, the change times the ramp being +0
            leftFrom[g] = leftFrom[g] + Floats{};
            rightFrom[g] = rightFrom[g] + Floats{};
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const float r = in[i].ramp;
        Sums sums{};
        for (size_t g = 0; g < Groups; ++g) {
            const Floats value = values[i * Groups + g];
            const Floats leftGain = Steady ? leftFrom[g] : leftFrom[g] + leftChange[g] * r;
            const Floats rightGain = Steady ? rightFrom[g] : rightFrom[g] + rightChange[g] * r;
            sums.left[g % sumsPerGroup] += active[g] ? value * leftGain : Floats{};
            sums.right[g % sumsPerGroup] += active[g] ? value * rightGain : Floats{};
        }
        // A new bus takes the sums as they are: begun at +0, they are never -0, and adding +0
        // to anything else changes nothing.
        for (int h = 0; h < sumsPerGroup; ++h) {
            bus[i].left[h] = First ? sums.left[h] : bus[i].left[h] + sums.left[h];
            bus[i].right[h] = First ? sums.right[h] : bus[i].right[h] + sums.right[h];
        }
    }
}

// panValues for a number of groups known at run time, 1 .. Groups, and for whether the gains
// are steady and the bus is new.
template <int Width, int Groups = maxUnison / Width, typename Sums>
ZEMBRIK_LANE_INLINE void panValues(int groups, bool steady, bool first, const WavetableOscCall& osc,
                                   const WavetableVoiceInputs* in, const typename Lanes<Width>::Floats* values,
                                   size_t n, Sums* bus)
{
    if constexpr (Groups > 1)
        if (groups < Groups)
            return panValues<Width, Groups - 1>(groups, steady, first, osc, in, values, n, bus);
    if (steady)
        first ? panValues<Width, Groups, true, true>(osc, in, values, n, bus)
              : panValues<Width, Groups, true, false>(osc, in, values, n, bus);
    else
        first ? panValues<Width, Groups, false, true>(osc, in, values, n, bus)
              : panValues<Width, Groups, false, false>(osc, in, values, n, bus);
}

// The stereo pairs of a sample's two buses: each sum's eight lanes added pairwise (halves,
// pairs, the last two), the four sums side by side.
template <typename Sums>
ZEMBRIK_LANE_INLINE WavetableBuses busesOf(const Sums& direct, const Sums& filtered)
{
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

// busesOf of two samples' sums of eight-member groups at once, the first sample in the low
// half of each vector and the second in the high half, into out[0] and out[1].
ZEMBRIK_LANE_INLINE void busesOfTwo(const Float8& directLeft0, const Float8& directRight0, const Float8& filteredLeft0,
                                    const Float8& filteredRight0, const Float8& directLeft1,
                                    const Float8& directRight1, const Float8& filteredLeft1,
                                    const Float8& filteredRight1, WavetableBuses* out)
{
    const auto halves = [](Float8 a, Float8 b) {
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
               __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    };
    const Float8 directLeft = halves(directLeft0, directLeft1), directRight = halves(directRight0, directRight1);
    const Float8 filteredLeft = halves(filteredLeft0, filteredLeft1);
    const Float8 filteredRight = halves(filteredRight0, filteredRight1);
    const Float8 directPairs = __builtin_shufflevector(directLeft, directRight, 0, 1, 8, 9, 4, 5, 12, 13) +
                               __builtin_shufflevector(directLeft, directRight, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 filteredPairs = __builtin_shufflevector(filteredLeft, filteredRight, 0, 1, 8, 9, 4, 5, 12, 13) +
                                 __builtin_shufflevector(filteredLeft, filteredRight, 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 total = __builtin_shufflevector(directPairs, filteredPairs, 0, 2, 8, 10, 4, 6, 12, 14) +
                         __builtin_shufflevector(directPairs, filteredPairs, 1, 3, 9, 11, 5, 7, 13, 15);
    static_assert(sizeof(WavetableBuses) == 4 * sizeof(float), "a sample's buses are its four sums in a row");
    storeLanes(reinterpret_cast<float*>(out), total);
}

// One voice's three oscillators over a chunk of at most kWavetableChunk samples, in groups of Width
// members. Each step runs over every sounding oscillator before the next step (the phases,
// the warps, the reads, the pan), so that the processor works on the oscillators' chains side
// by side even in a chunk of one sample. Each oscillator's members are summed per sample and
// added into its bus's sums, lane by lane, in the order of the oscillators; the lanes of each
// sample's sums are added across at the end.
template <int Width>
ZEMBRIK_LANE_INLINE void renderChunk(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                                     const WavetableVoiceInputs* in, size_t n, WavetableBuses* out)
{
    using Floats = typename Lanes<Width>::Floats;
    using Sums = LaneSums<Floats, kSumLanes / Width>;
    constexpr int maxGroups = maxUnison / Width;

    Floats values[voiceOscillatorCount][kWavetableChunk * maxGroups]; // read phases, then positions, then values
    int groups[voiceOscillatorCount];
    const SteadyInputs steady = steadyInputs(in, n);
    SteadyPhases<Width> steadyPhases[voiceOscillatorCount];
    VoiceSteps voiceSteps;
    int steadyOscillators = 0, steadyGroups = 0;
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const WavetableOscCall& osc = setup.osc[k];
        groups[k] = osc.sounds && states[k].builtGeneration != 0 ? std::min((osc.count + Width - 1) / Width, maxGroups)
                                                                 : -1;
        if (groups[k] <= 0)
            continue;
        SteadyPhases<Width>& left = steadyPhases[steadyOscillators];
        advancePhases<Width>(groups[k], steady.detune && noChange(osc.centsChange, osc.count), states[k], osc,
                             setup.rate, in, n, steady.ramp, voiceSteps, values[k], left);
        if (left.groups > 0) {
            steadyGroups += left.groups;
            ++steadyOscillators;
        }
    }
    if (steadyGroups > 0)
        moveSteadyPhases<Width>(steadyGroups, steadyPhases, steadyOscillators, n);
    for (int k = 0; k < voiceOscillatorCount; ++k)
        if (groups[k] > 0)
            warpRun<Width>(setup.osc[k].warp, values[k], n * static_cast<size_t>(groups[k]));
    for (int k = 0; k < voiceOscillatorCount; ++k)
        if (groups[k] >= 0)
            readRun<Width>(states[k], values[k], n, groups[k]);

    Sums direct[kWavetableChunk], filtered[kWavetableChunk];
    bool directUsed = false, filteredUsed = false;
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        if (groups[k] <= 0)
            continue;
        const WavetableOscCall& osc = setup.osc[k];
        bool& used = osc.direct ? directUsed : filteredUsed;
        const bool steadyGains = steady.ramp && noChange(osc.leftChange, osc.count) &&
                                 noChange(osc.rightChange, osc.count);
        panValues<Width>(groups[k], steadyGains, !used, osc, in, values[k], n, osc.direct ? direct : filtered);
        used = true;
    }

    const Sums silent{};
    size_t i = 0;
    if constexpr (Width == 8) {
        for (; i + 2 <= n; i += 2) {
            const Sums& d0 = directUsed ? direct[i] : silent;
            const Sums& d1 = directUsed ? direct[i + 1] : silent;
            const Sums& f0 = filteredUsed ? filtered[i] : silent;
            const Sums& f1 = filteredUsed ? filtered[i + 1] : silent;
            busesOfTwo(d0.left[0], d0.right[0], f0.left[0], f0.right[0], d1.left[0], d1.right[0], f1.left[0],
                       f1.right[0], out + i);
        }
    }
    for (; i < n; ++i)
        out[i] = busesOf(directUsed ? direct[i] : silent, filteredUsed ? filtered[i] : silent);
}

template <int Width>
ZEMBRIK_LANE_INLINE void renderRun(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                                   const WavetableVoiceInputs* in, size_t count, WavetableBuses* out)
{
    for (size_t first = 0; first < count; first += kWavetableChunk)
        renderChunk<Width>(states, setup, in + first, std::min(kWavetableChunk, count - first), out + first);
}

void renderBaseline(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                    const WavetableVoiceInputs* in, size_t count, WavetableBuses* out)
{
    renderRun<4>(states, setup, in, count, out);
}

ZEMBRIK_WIDE_BUILD void renderWide(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                                   const WavetableVoiceInputs* in, size_t count, WavetableBuses* out)
{
    renderRun<8>(states, setup, in, count, out);
}

} // namespace

bool anyWavetableSounds(const WavetableCallSetup& setup)
{
    return setup.osc[0].sounds || setup.osc[1].sounds || setup.osc[2].sounds || setup.switching;
}

void renderWavetableOscillatorsRun(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                                   const WavetableVoiceInputs* in, size_t count, WavetableBuses* out)
{
    if (!setup.osc[0].sounds && !setup.osc[1].sounds && !setup.osc[2].sounds)
        std::fill(out, out + count, WavetableBuses{});
    else if (useWideBuild())
        renderWide(states, setup, in, count, out);
    else
        renderBaseline(states, setup, in, count, out);
}

WavetableBuses renderWavetableOscillators(VoiceOscState (&states)[voiceOscillatorCount],
                                          const WavetableCallSetup& setup,
                                          const WavetableVoiceInputs& in)
{
    WavetableBuses out;
    renderWavetableOscillatorsRun(states, setup, &in, 1, &out);
    return out;
}

} // namespace zembrik::dsp
