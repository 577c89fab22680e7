#include "saw_stack.h"

#include "lane_math.h"
#include "oscillator_math.h"
#include "saw_lanes.h"
#include "saw_stack_reads.h"
#include "saw_stack_steps.h"
#include "sub_chunk.h"
#include "wide_build.h"

#include <algorithm>
#include <cmath>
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

// Every saw of the stack read at sample i of the chunk and mixed, the lanes summed in a fixed
// order; gain scales every lane's weight (the pulse's level correction).
template <typename Lanes, bool Blending, bool PulseOn, size_t N>
[[gnu::always_inline]] inline StereoSample mixSaws(const SawStackSettings& settings, const SawRunReads<N>& reads,
                                                   size_t i, const SawLevels& levels, float pulse, float gain)
{
    using Floats = typename Lanes::Floats;
    const int count = settings.count;
    // Each channel's terms, summed across lanes at the end.
    Float4 left{}, right{};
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
[[gnu::always_inline]] inline StereoSample mixSaws(const SawStackSettings& settings, const SawRunReads<N>& reads,
                                                   size_t i, const SawLevels& levels, float pulse)
{
    const bool blending = levels.blend >= 1e-4f;
    if (pulse > kPulseGate) {
        const float pulseLevel = 1.0f / (1.0f + 0.55f * pulse); // keeps the blend's level near the saw's
        return blending ? mixSaws<Lanes, true, true>(settings, reads, i, levels, pulse, pulseLevel)
                        : mixSaws<Lanes, false, true>(settings, reads, i, levels, pulse, pulseLevel);
    }
    return blending ? mixSaws<Lanes, true, false>(settings, reads, i, levels, pulse, 1.0f)
                    : mixSaws<Lanes, false, false>(settings, reads, i, levels, pulse, 1.0f);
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

    static_assert(N <= kSubChunk);
    float sub[N];
    renderSubChunk(state.subPhase, sine, settings.rate, in, count, sub);

    for (size_t i = 0; i < count; ++i) {
        const SawLevels levels = {steps.lower[i], steps.rise[i], steps.blend[i]};
        StereoSample sample = mixSaws<Lanes>(settings, reads, i, levels, in[i].pulse);
        sample.left += sub[i];
        sample.right += sub[i];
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
    for (size_t done = 0; done < count; done += kSawRunChunk) {
        const size_t length = std::min(kSawRunChunk, count - done);
        renderSawStackChunk<Lanes, kSawRunChunk>(state, tables, sine, settings, in + done, length, out + done);
    }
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

void advanceSawWalks(VoiceOscillatorState& state, Rng& rng, float lowCents, float highCents)
{
    for (int k = 0; k < kSawStackSize; ++k) {
        if (std::fabs(state.walk[k] - state.walkTarget[k]) < 0.05f)
            state.walkTarget[k] = lowCents + (highCents - lowCents) * fraction31(rng);
        state.walk[k] += 0.02f * (state.walkTarget[k] - state.walk[k]);
    }
}

} // namespace zembrik::dsp
