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

// The chunk's shared steps. The read level depends only on the frequency and the detune, and
// is taken over from the sample before while neither changes.
template <size_t N>
[[gnu::always_inline]] inline void sawRunSteps(const SawTables& tables, const SawStackSettings& settings,
                                               const VoiceOscillatorInputs* in, size_t count, SawRunSteps<N>& steps)
{
    for (size_t i = 0; i < count; ++i) {
        steps.spreadCents[i] = in[i].bloom * in[i].detuneCents + in[i].extraSpreadCents;
        steps.cyclesPerSample[i] = in[i].frequencyHz * settings.samplePeriod;
        if (i > 0 && sameBits(in[i].frequencyHz, in[i - 1].frequencyHz) &&
            sameBits(in[i].detuneCents, in[i - 1].detuneCents)) {
            steps.lower[i] = steps.lower[i - 1];
            steps.upper[i] = steps.upper[i - 1];
            steps.blend[i] = steps.blend[i - 1];
            continue;
        }
        const SawReadLevel level =
            sawReadLevel(sawBandRatio(in[i].frequencyHz, settings.harmonicCeilingHz, in[i].detuneCents));
        steps.lower[i] = sawReadCycle(tables, level.lower);
        steps.upper[i] = sawReadCycle(tables, std::min(level.lower + 1, kSawLevels - 1));
        steps.blend[i] = level.blend;
    }
}

// Moves the phases of lanes first .. first + 3 on over the chunk, sample by sample, and
// notes where they read. The lanes past the last saw work on a copy of it and store nothing.
// In a full stack lane k is position k, so four lanes' phases are one load. The walks stay
// put over a run, so the cent factors change only with the spread.
template <typename Lanes, bool Full, size_t N>
[[gnu::always_inline]] inline void advanceSawGroup(VoiceOscillatorState& state, const SawStackSettings& settings,
                                                   int first, const SawRunSteps<N>& steps, size_t count,
                                                   SawRunReads<N>& reads)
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
    const Float4 laneOffset = load4(settings.laneOffset + first);
    Doubles factor{};
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || !sameBits(steps.spreadCents[i], steps.spreadCents[i - 1]))
            factor = centFactorLanes(Lanes::toDoubles(steps.spreadCents[i] * laneOffset + walk));
        const Doubles moved = phase + factor * steps.cyclesPerSample[i];
        // The usual case: every phase moved less than a cycle forward. The read position is
        // then taken from the phase before its wrap, which gives the same sample and fraction
        // a cycle on (moved - 1 and the scaling by 2048 are exact) without waiting for the wrap.
        Doubles reading;
        if (Lanes::allBelowTwo(moved)) {
            phase = Lanes::wrapOnce(moved);
            reading = moved;
        } else {
            phase = Lanes::doubles(wrapPhase(Lanes::lane(moved, 0)), wrapPhase(Lanes::lane(moved, 1)),
                                   wrapPhase(Lanes::lane(moved, 2)), wrapPhase(Lanes::lane(moved, 3)));
            reading = phase;
        }
        const Doubles position = reading * double(kSawCycleLength);
        const Int4 whole = Lanes::truncate(position); // phase >= 0: truncation is floor
        const Int4 offset = (whole & (kSawCycleLength - 1)) * 2;
        const Float4 fraction = Lanes::toFloats(position - Lanes::toDoubles(whole));
        std::memcpy(reads.offset[i] + first, &offset, sizeof offset);
        std::memcpy(reads.fraction[i] + first, &fraction, sizeof fraction);
    }
    if (direct) {
        Lanes::store(state.sawPhase + first, phase);
    } else {
        const int lanes = std::min(4, settings.count - first);
        for (int m = 0; m < lanes; ++m)
            state.sawPhase[p[m]] = Lanes::lane(phase, m);
    }
}

// advanceSawGroup for lane k alone: the same steps on one double.
template <size_t N>
[[gnu::always_inline]] inline void advanceSaw(VoiceOscillatorState& state, const SawStackSettings& settings, int k,
                                              const SawRunSteps<N>& steps, size_t count, SawRunReads<N>& reads)
{
    const int j = settings.lanePosition[k];
    double phase = state.sawPhase[j];
    double factor = 0.0;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || !sameBits(steps.spreadCents[i], steps.spreadCents[i - 1]))
            factor = centFactor(steps.spreadCents[i] * settings.laneOffset[k] + state.walk[j]);
        const double moved = phase + factor * steps.cyclesPerSample[i];
        const bool usual = moved >= 0.0 && moved < 2.0;
        phase = usual ? (moved < 1.0 ? moved : moved - 1.0) : wrapPhase(moved);
        const double position = (usual ? moved : phase) * double(kSawCycleLength);
        const int whole = static_cast<int>(position); // phase >= 0: truncation is floor
        reads.offset[i][k] = (whole & (kSawCycleLength - 1)) * 2;
        reads.fraction[i][k] = static_cast<float>(position - whole);
    }
    state.sawPhase[j] = phase;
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
    const Float4 neighbours = {s[(n - 1) & mask], s[n & mask], s[(n + 1) & mask], s[(n + 2) & mask]};
    return (catmullRomWeights(static_cast<float>(position - n)) * gain) * neighbours;
}

// Where every saw reads at each sample of a chunk.
template <typename Lanes, bool Full, size_t N>
[[gnu::always_inline]] inline void advanceSaws(VoiceOscillatorState& state, const SawStackSettings& settings,
                                               const SawRunSteps<N>& steps, size_t count, SawRunReads<N>& reads)
{
    if (settings.count >= 3)
        advanceSawGroup<Lanes, Full>(state, settings, 0, steps, count, reads);
    if (settings.count >= 7)
        advanceSawGroup<Lanes, Full>(state, settings, 4, steps, count, reads);
    if (settings.count % 4 == 1)
        advanceSaw(state, settings, settings.count - 1, steps, count, reads);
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
    sawRunSteps(tables, settings, in, count, steps);
    SawRunReads<N> reads;
    if (settings.count == kSawStackSize)
        advanceSaws<Lanes, true>(state, settings, steps, count, reads);
    else
        advanceSaws<Lanes, false>(state, settings, steps, count, reads);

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
