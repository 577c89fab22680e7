/*
 * Renders the detuned saw stacks of one or more voices. sawStackSettings chooses which of the nine
 * saw positions sound, along with their gains, pan and the rate-dependent harmonic ceiling.
 * renderSawStacks picks a build at run time and works through the samples in chunks. Each chunk
 * computes every sample's steps first, then its table reads, then mixes sample by sample.
 * renderSawStackRun and renderSawStack wrap a single voice, cutting its input into runs that fit a
 * fixed lane buffer. advanceSawWalks drifts each saw's offset toward a random target.
 */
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

// A chunk of the stacks' samples, compiled once for each build with the same arithmetic in
// the same order: what the lanes take, where the saws read, then the reads and the mix,
// sample by sample, in Groups groups of Lanes.
template <typename Lanes, int Groups, size_t N>
[[gnu::always_inline]] inline void renderSawStacksChunk(const OscillatorLane* voices, int voiceTotal,
                                                        const SawTables& tables, const SineTable& sine,
                                                        const SawStackSettings& settings, size_t first, size_t count,
                                                        StereoLanes* out)
{
    SawChunkSteps<N> steps;
    sawChunkSteps<Lanes>(voices, voiceTotal, sine, settings, first, count, Groups, steps);
    SawChunkReads<N> reads;
    sawChunkReads<Lanes>(voices, voiceTotal, settings, steps, Groups, count, reads);
    // The pulse choice is made once per chunk, so the per-sample mix is compiled with or without
    // the pulse term instead of testing it on every sample.
    if (steps.anyPulse)
        for (size_t i = 0; i < count; ++i)
            mixSawsAt<Lanes, Groups, true>(tables, settings, steps, reads, i, out[i]);
    else
        for (size_t i = 0; i < count; ++i)
            mixSawsAt<Lanes, Groups, false>(tables, settings, steps, reads, i, out[i]);
}

// The call in chunks, in Groups groups of Lanes.
template <typename Lanes, int Groups>
[[gnu::always_inline]] inline void renderSawStacksBody(const OscillatorLane* voices, int voiceTotal,
                                                       const SawTables& tables, const SineTable& sine,
                                                       const SawStackSettings& settings, size_t count,
                                                       StereoLanes* out)
{
    // A lone sample uses a chunk type sized for one, rather than the steps and reads of a full
    // chunk.
    if (count == 1) {
        renderSawStacksChunk<Lanes, Groups, 1>(voices, voiceTotal, tables, sine, settings, 0, 1, out);
        return;
    }
    // The last chunk takes whatever remains. out advances with done, so each chunk writes only its
    // own samples.
    for (size_t done = 0; done < count; done += kSawRunChunk)
        renderSawStacksChunk<Lanes, Groups, kSawRunChunk>(voices, voiceTotal, tables, sine, settings, done,
                                                          std::min(kSawRunChunk, count - done), out + done);
}

// Up to four voices take one group of four, more take two.
template <typename Lanes>
[[gnu::always_inline]] inline void renderSawStacksInGroups(const OscillatorLane* voices, int voiceTotal,
                                                           const SawTables& tables, const SineTable& sine,
                                                           const SawStackSettings& settings, size_t count,
                                                           StereoLanes* out)
{
    if (voiceTotal <= kSawSmallGroup)
        renderSawStacksBody<Lanes, 1>(voices, voiceTotal, tables, sine, settings, count, out);
    else
        renderSawStacksBody<Lanes, 2>(voices, voiceTotal, tables, sine, settings, count, out);
}

void renderSawStacksBaseline(const OscillatorLane* voices, int voiceTotal, const SawTables& tables,
                             const SineTable& sine, const SawStackSettings& settings, size_t count, StereoLanes* out)
{
    renderSawStacksInGroups<BaselineLanes>(voices, voiceTotal, tables, sine, settings, count, out);
}

ZEMBRIK_WIDE_BUILD void renderSawStacksWide(const OscillatorLane* voices, int voiceTotal, const SawTables& tables,
                                            const SineTable& sine, const SawStackSettings& settings, size_t count,
                                            StereoLanes* out)
{
    renderSawStacksInGroups<WideLanes>(voices, voiceTotal, tables, sine, settings, count, out);
}

// More than four voices in one group of eight.
ZEMBRIK_WIDEST_BUILD void renderSawStacksWidest(const OscillatorLane* voices, int voiceTotal, const SawTables& tables,
                                                const SineTable& sine, const SawStackSettings& settings, size_t count,
                                                StereoLanes* out)
{
    renderSawStacksBody<WidestLanes, 1>(voices, voiceTotal, tables, sine, settings, count, out);
}

} // namespace

SawStackSettings sawStackSettings(int32_t sawCount, double rate, uint32_t oversampling)
{
    // Counts are clamped to 1..9, and an even count falls to the odd size below it. For example, 4
    // gives row 1, which is three saws at positions 0, 4 and 8.
    const int row = (std::clamp(sawCount, int32_t{1}, int32_t{9}) - 1) / 2;
    SawStackSettings settings;
    settings.count = kMaskSizes[row];
    std::copy(std::begin(kMasks[row]), std::end(kMasks[row]), settings.positions);
    // Fewer saws get more gain through sqrt(9 / count): three saws get about 1.73. A lone saw is
    // scaled further by 0.75, so it gets 2.25.
    settings.gain = std::sqrt(9.0f / settings.count) * (settings.count == 1 ? 0.75f : 1.0f);
    for (int k = 0; k < settings.count; ++k) {
        const int j = settings.positions[k];
        settings.offset[k] = kSawOffset[j];
        // Each saw's pan gains fold in the stack gain and its position's own gain, so the mix
        // applies only one multiply per side.
        settings.left[k] = settings.gain * kSawGain[j] * kSawLeft[j];
        settings.right[k] = settings.gain * kSawGain[j] * kSawRight[j];
    }
    settings.rate = rate;
    settings.samplePeriod = 1.0 / rate;
    settings.harmonicCeilingHz = harmonicCeilingHz(rate, oversampling);
    // A frequency equal to the harmonic ceiling scales to 1024, the harmonic count of level 0.
    settings.bandScale = 1024.0 / settings.harmonicCeilingHz;
    return settings;
}

void renderSawStacks(const OscillatorLane* voices, int voiceTotal, const SawTables& tables, const SineTable& sine,
                     const SawStackSettings& settings, size_t count, StereoLanes* out)
{
    // The widest build runs only when the wide build is usable, the voices exceed the small group
    // and full width is available. Otherwise the wide or baseline build runs with one or two
    // groups of four.
    if (useWideBuild() && voiceTotal > kSawSmallGroup && useFullWidthBuild())
        renderSawStacksWidest(voices, voiceTotal, tables, sine, settings, count, out);
    else if (useWideBuild())
        renderSawStacksWide(voices, voiceTotal, tables, sine, settings, count, out);
    else
        renderSawStacksBaseline(voices, voiceTotal, tables, sine, settings, count, out);
}

void renderSawStackRun(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                       const SawStackSettings& settings, const VoiceOscillatorInputs* in, size_t count,
                       StereoSample* out)
{
    // The buffer holds one run, so the loop below cuts count into runs no longer than kRunLength.
    StereoLanes lanes[kRunLength];
    for (size_t done = 0; done < count; done += kRunLength) {
        const size_t length = std::min(kRunLength, count - done);
        // The single lane points at this run's slice of the inputs, and only lane 0 of the result
        // is copied out.
        const OscillatorLane voice{&state, in + done, length};
        renderSawStacks(&voice, 1, tables, sine, settings, length, lanes);
        for (size_t i = 0; i < length; ++i)
            out[done + i] = {lanes[i].left[0], lanes[i].right[0]};
    }
}

StereoSample renderSawStack(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                            const SawStackSettings& settings, const VoiceOscillatorInputs& in)
{
    StereoSample out;
    // One sample goes through the run path, so it takes the same arithmetic as a longer run.
    renderSawStackRun(state, tables, sine, settings, &in, 1, &out);
    return out;
}

void advanceSawWalks(VoiceOscillatorState& state, Rng& rng, float lowCents, float highCents)
{
    for (int k = 0; k < kSawStackSize; ++k) {
        // Once a saw's walk is within 0.05 of its target, a new target is drawn uniformly in
        // [lowCents, highCents). Each call then closes 2% of the remaining gap: a gap of 10 moves
        // 0.2.
        if (std::fabs(state.walk[k] - state.walkTarget[k]) < 0.05f)
            state.walkTarget[k] = lowCents + (highCents - lowCents) * fraction31(rng);
        state.walk[k] += 0.02f * (state.walkTarget[k] - state.walk[k]);
    }
}

} // namespace zembrik::dsp
