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

// Where four lanes now read their table: the sample at or before each phase, as the offset
// of its neighbours in a read copy (twice its index, saw.h), and the fraction of the way to
// the next one.
struct SawGroup {
    Int4 offset;
    Float4 fraction;
};

// Moves the phases of lanes first .. first + 3 on by one sample and gives where they read.
// The lanes past the last saw work on a copy of it and store nothing. In a full stack lane k
// is position k, so four lanes' phases are one load.
template <typename Lanes, bool Full>
[[gnu::always_inline]] inline SawGroup advanceSawGroup(VoiceOscillatorState& state, const SawStackSettings& settings,
                                                       int first, float spreadCents, double cyclesPerSample)
{
    using Doubles = typename Lanes::Doubles;
    const bool direct = Full && first + 4 <= kSawStackSize;
    const int* p = settings.lanePosition + first;
    Float4 walk;
    Doubles phase;
    if (direct) {
        walk = load4(state.walk + first);
        phase = Lanes::load(state.sawPhase + first);
    } else {
        walk = Float4{state.walk[p[0]], state.walk[p[1]], state.walk[p[2]], state.walk[p[3]]};
        phase = Lanes::doubles(state.sawPhase[p[0]], state.sawPhase[p[1]], state.sawPhase[p[2]], state.sawPhase[p[3]]);
    }
    const Float4 cents = spreadCents * load4(settings.laneOffset + first) + walk;
    const Doubles moved = phase + centFactorLanes(Lanes::toDoubles(cents)) * cyclesPerSample;
    // The usual case: every phase moved less than a cycle forward. The read position is then
    // taken from the phase before its wrap, which gives the same sample and fraction a cycle
    // on (moved - 1 and the scaling by 2048 are exact) without waiting for the wrap.
    Doubles wrapped, reading;
    if (Lanes::allBelowTwo(moved)) {
        wrapped = Lanes::wrapOnce(moved);
        reading = moved;
    } else {
        wrapped = Lanes::doubles(wrapPhase(Lanes::lane(moved, 0)), wrapPhase(Lanes::lane(moved, 1)),
                                 wrapPhase(Lanes::lane(moved, 2)), wrapPhase(Lanes::lane(moved, 3)));
        reading = wrapped;
    }
    if (direct) {
        Lanes::store(state.sawPhase + first, wrapped);
    } else {
        const int lanes = std::min(4, settings.count - first);
        for (int m = 0; m < lanes; ++m)
            state.sawPhase[p[m]] = Lanes::lane(wrapped, m);
    }
    const Doubles position = reading * double(kSawCycleLength);
    const Int4 whole = Lanes::truncate(position); // phase >= 0: truncation is floor
    const Float4 fraction = Lanes::toFloats(position - Lanes::toDoubles(whole));
    return {(whole & (kSawCycleLength - 1)) * 2, fraction};
}

// advanceSawGroup for lane k alone: the same steps on one double.
[[gnu::always_inline]] inline SawGroup advanceSaw(VoiceOscillatorState& state, const SawStackSettings& settings, int k,
                                                  float spreadCents, double cyclesPerSample)
{
    const int j = settings.lanePosition[k];
    const float cents = spreadCents * settings.laneOffset[k] + state.walk[j];
    const double moved = state.sawPhase[j] + centFactor(cents) * cyclesPerSample;
    const bool usual = moved >= 0.0 && moved < 2.0;
    const double wrapped = usual ? (moved < 1.0 ? moved : moved - 1.0) : wrapPhase(moved);
    state.sawPhase[j] = wrapped;
    const double position = (usual ? moved : wrapped) * double(kSawCycleLength);
    const int whole = static_cast<int>(position); // phase >= 0: truncation is floor
    return {Int4{(whole & (kSawCycleLength - 1)) * 2}, Float4{static_cast<float>(position - whole)}};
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
[[gnu::always_inline]] inline SawRows<Lanes> readGroup(const float* cycle, Int4 offset, float pulse)
{
    using Floats = typename Lanes::Floats;
    // Two offsets per 64-bit move out of the vector.
    using Offsets = uint64_t __attribute__((vector_size(16)));
    const Offsets pairs = reinterpret_cast<Offsets>(offset);
    const uint64_t first = pairs[0], second = pairs[1];
    const Floats ab =
        readPair<Lanes, PulseOn>(cycle, static_cast<uint32_t>(first), static_cast<uint32_t>(first >> 32), pulse);
    const Floats cd =
        readPair<Lanes, PulseOn>(cycle, static_cast<uint32_t>(second), static_cast<uint32_t>(second >> 32), pulse);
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

// Four saws of one level, by lane.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const float* cycle, SawGroup group, float pulse)
{
    const SawRows<Lanes> rows = readGroup<Lanes, PulseOn>(cycle, group.offset, pulse);
    return catmullRomRead(Lanes::low(rows.odd), Lanes::low(rows.even), Lanes::high(rows.odd), Lanes::high(rows.even),
                          group.fraction);
}

// Eight saws of one level, by lane.
template <typename Lanes, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const float* cycle, SawGroup low, SawGroup high,
                                                               float pulse)
{
    const SawRows<Lanes> a = readGroup<Lanes, PulseOn>(cycle, low.offset, pulse);
    const SawRows<Lanes> b = readGroup<Lanes, PulseOn>(cycle, high.offset, pulse);
    return catmullRomRead(Lanes::lows(a.odd, b.odd), Lanes::lows(a.even, b.even), Lanes::highs(a.odd, b.odd),
                          Lanes::highs(a.even, b.even), Lanes::join(low.fraction, high.fraction));
}

// The saws of both levels, blended.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readSaws4(const SawLevels& levels, SawGroup group, float pulse)
{
    const Float4 lower = readSaws4<Lanes, PulseOn>(levels.lower, group, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (readSaws4<Lanes, PulseOn>(levels.upper, group, pulse) - lower);
    else
        return lower;
}

template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline typename Lanes::Floats readSaws8(const SawLevels& levels, SawGroup low, SawGroup high,
                                                               float pulse)
{
    const auto lower = readSaws8<Lanes, PulseOn>(levels.lower, low, high, pulse);
    if constexpr (Blending)
        return lower + levels.blend * (readSaws8<Lanes, PulseOn>(levels.upper, low, high, pulse) - lower);
    else
        return lower;
}

// One saw's neighbours, weighted, in both levels, blended.
template <typename Lanes, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline Float4 readOne(const SawLevels& levels, SawGroup at, float pulse)
{
    const Float4 weights = catmullRomWeights(at.fraction[0]);
    const Float4 lower = weights * readOne<Lanes, PulseOn>(levels.lower, at.offset[0], pulse);
    if constexpr (Blending)
        return lower + levels.blend * (weights * readOne<Lanes, PulseOn>(levels.upper, at.offset[0], pulse) - lower);
    else
        return lower;
}

// Every saw of the stack moved on, read and mixed, the lanes summed in a fixed order; gain
// scales every lane's weight (the pulse's level correction).
template <typename Lanes, bool Full, bool Blending, bool PulseOn>
[[gnu::always_inline]] inline StereoSample mixSaws(VoiceOscillatorState& state, const SawStackSettings& settings,
                                                   const SawLevels& levels, float spreadCents, double cyclesPerSample,
                                                   float pulse, float gain, Float4 shared)
{
    using Floats = typename Lanes::Floats;
    const int count = settings.count;
    // Each channel's terms, summed across lanes at the end; shared holds terms of both (the sub).
    Float4 left = shared, right = shared;
    if (count >= 7) {
        const SawGroup low = advanceSawGroup<Lanes, Full>(state, settings, 0, spreadCents, cyclesPerSample);
        const SawGroup high = advanceSawGroup<Lanes, Full>(state, settings, 4, spreadCents, cyclesPerSample);
        const Floats saws = readSaws8<Lanes, Blending, PulseOn>(levels, low, high, pulse);
        const Floats l = saws * (gain * Lanes::load(settings.laneLeft));
        const Floats r = saws * (gain * Lanes::load(settings.laneRight));
        left += Lanes::low(l) + Lanes::high(l);
        right += Lanes::low(r) + Lanes::high(r);
    } else if (count >= 3) {
        const SawGroup group = advanceSawGroup<Lanes, Full>(state, settings, 0, spreadCents, cyclesPerSample);
        const Float4 saws = readSaws4<Lanes, Blending, PulseOn>(levels, group, pulse);
        left += saws * (gain * load4(settings.laneLeft));
        right += saws * (gain * load4(settings.laneRight));
    }
    // A saw left over past the groups of four (the lone saw, the ninth): read by itself, its
    // four weighted neighbours go straight into the sums.
    if (count % 4 == 1) {
        const int k = count - 1;
        const SawGroup at = advanceSaw(state, settings, k, spreadCents, cyclesPerSample);
        const Float4 terms = readOne<Lanes, Blending, PulseOn>(levels, at, pulse);
        left += (gain * settings.laneLeft[k]) * terms;
        right += (gain * settings.laneRight[k]) * terms;
    }
    const Float4 sums =
        __builtin_shufflevector(left, right, 0, 1, 4, 5) + __builtin_shufflevector(left, right, 2, 3, 6, 7);
    return {sums[0] + sums[1], sums[2] + sums[3]};
}

template <typename Lanes, bool Full>
[[gnu::always_inline]] inline StereoSample mixSaws(VoiceOscillatorState& state, const SawStackSettings& settings,
                                                   const SawLevels& levels, float spreadCents, double cyclesPerSample,
                                                   float pulse, Float4 shared)
{
    const bool blending = levels.blend >= 1e-4f;
    if (pulse > kPulseGate) {
        const float pulseLevel = 1.0f / (1.0f + 0.55f * pulse); // keeps the blend's level near the saw's
        return blending ? mixSaws<Lanes, Full, true, true>(state, settings, levels, spreadCents, cyclesPerSample,
                                                           pulse, pulseLevel, shared)
                        : mixSaws<Lanes, Full, false, true>(state, settings, levels, spreadCents, cyclesPerSample,
                                                            pulse, pulseLevel, shared);
    }
    return blending ? mixSaws<Lanes, Full, true, false>(state, settings, levels, spreadCents, cyclesPerSample, pulse,
                                                        1.0f, shared)
                    : mixSaws<Lanes, Full, false, false>(state, settings, levels, spreadCents, cyclesPerSample, pulse,
                                                         1.0f, shared);
}

// The sub's four neighbours in the sine table, weighted: its share of both channels.
[[gnu::always_inline]] inline Float4 subTerms(const SineTable& sine, double phase, float gain)
{
    constexpr int mask = kSineTableLength - 1;
    const double position = phase * kSineTableLength;
    const int n = static_cast<int>(position); // phase >= 0: truncation is floor
    const float* s = sine.samples.data();
    const Float4 neighbours = {s[(n - 1) & mask], s[n & mask], s[(n + 1) & mask], s[(n + 2) & mask]};
    return (catmullRomWeights(static_cast<float>(position - n)) * gain) * neighbours;
}

// The stack's sample, compiled once for each build with the same arithmetic in the same order.
template <typename Lanes>
[[gnu::always_inline]] inline StereoSample renderSawStackBody(VoiceOscillatorState& state, const SawTables& tables,
                                                              const SineTable& sine, const SawStackSettings& settings,
                                                              const VoiceOscillatorInputs& in)
{
    const SawReadLevel level = sawReadLevel(sawBandRatio(in.frequencyHz, settings.harmonicCeilingHz, in.detuneCents));
    const SawLevels levels = {sawReadCycle(tables, level.lower),
                              sawReadCycle(tables, std::min(level.lower + 1, kSawLevels - 1)), level.blend};
    const float spreadCents = in.bloom * in.detuneCents + in.extraSpreadCents;
    const double cyclesPerSample = in.frequencyHz * settings.samplePeriod;

    const float subGain = advanceSub(state.subPhase, in.frequencyHz, settings.rate, in.sub);
    const Float4 sub = subGain > 0.0f ? subTerms(sine, state.subPhase, subGain) : Float4{};

    StereoSample out =
        settings.count == kSawStackSize
            ? mixSaws<Lanes, true>(state, settings, levels, spreadCents, cyclesPerSample, in.pulse, sub)
            : mixSaws<Lanes, false>(state, settings, levels, spreadCents, cyclesPerSample, in.pulse, sub);

    if (in.noise > kNoiseGate) {
        const float scale = 0.45f * in.noise;
        out.left += scale * in.noiseDraw.left;
        out.right += scale * in.noiseDraw.right;
    }
    return out;
}

StereoSample renderSawStackBaseline(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                                    const SawStackSettings& settings, const VoiceOscillatorInputs& in)
{
    return renderSawStackBody<BaselineLanes>(state, tables, sine, settings, in);
}

ZEMBRIK_WIDE_BUILD StereoSample renderSawStackWide(VoiceOscillatorState& state, const SawTables& tables,
                                                   const SineTable& sine, const SawStackSettings& settings,
                                                   const VoiceOscillatorInputs& in)
{
    return renderSawStackBody<WideLanes>(state, tables, sine, settings, in);
}

void renderSawStackRunBaseline(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                               const SawStackSettings& settings, const VoiceOscillatorInputs* in, size_t count,
                               StereoSample* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = renderSawStackBody<BaselineLanes>(state, tables, sine, settings, in[i]);
}

ZEMBRIK_WIDE_BUILD void renderSawStackRunWide(VoiceOscillatorState& state, const SawTables& tables,
                                              const SineTable& sine, const SawStackSettings& settings,
                                              const VoiceOscillatorInputs* in, size_t count, StereoSample* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = renderSawStackBody<WideLanes>(state, tables, sine, settings, in[i]);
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
