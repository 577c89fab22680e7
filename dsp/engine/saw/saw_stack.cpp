/*
 * Renders the saw stacks of one call's voices into stereo lanes. At run time it picks a baseline,
 * wide or widest build; at compile time it picks a layout: one or two voices play their saws side
 * by side in lanes, more voices play one voice per lane. Each call is cut into chunks, and for
 * each chunk sawChunkSteps works out what sounds and the per-sample steps, then sawChunkReads
 * works out the table positions, then mixSawsAt mixes sample by sample. sawStackSettings builds
 * the settings that the whole call shares, and the record, run and single-sample entry points all
 * funnel into the array-of-states renderSawStacks.
 */
#include "engine/saw/saw_stack.h"

#include "engine/math/lane_math.h"
#include "engine/math/oscillator_math.h"
#include "engine/saw/saw_lanes.h"
#include "engine/saw/saw_stack_reads.h"
#include "engine/saw/saw_stack_steps.h"
#include "engine/osc/sub_chunk.h"
#include "common/wide_build.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

// Positions of each stack size, by (count - 1) / 2: always symmetric around the centre saw.
constexpr int kMaskSizes[5] = {1, 3, 5, 7, 9};
// Rows are indexed by kMaskSizes' row. For example, the seven-saw row drops positions 2 and 6, and
// entries past a row's size stay 0.
constexpr int kMasks[5][kSawStackSize] = {
    {4},
    {0, 4, 8},
    {0, 2, 4, 6, 8},
    {0, 1, 3, 4, 5, 7, 8},
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
};

// The mix of a chunk's samples, sample by sample (FullStack as mixSawsAt takes it).
template <typename Lanes, SawLayout Layout, int Groups, bool FullStack, size_t N>
[[gnu::always_inline]] inline void mixSawChunk(const SawCallVoices& voices, const SawTables& tables,
                                               const SawStackSettings& settings, const SawChunkSteps<N, Layout>& steps,
                                               SawChunkSounds sounds, const SawChunkReads<N, Layout>& reads,
                                               size_t count, StereoLanes* out)
{
    // Branching on the pulse once per chunk makes PulseOn a template argument, so the per-sample
    // loop carries no test of it.
    if (sounds.pulse)
        for (size_t i = 0; i < count; ++i)
            mixSawsAt<Lanes, Layout, Groups, true, FullStack>(voices, tables, settings, steps, sounds, reads, i,
                                                              out[i]);
    else
        for (size_t i = 0; i < count; ++i)
            mixSawsAt<Lanes, Layout, Groups, false, FullStack>(voices, tables, settings, steps, sounds, reads, i,
                                                               out[i]);
}

// A chunk of the stacks' samples, compiled once for each build with the same arithmetic in
// the same order: what the lanes take, where the saws read, then the reads and the mix,
// sample by sample, in Groups groups of Lanes laid out as Layout has them.
template <typename Lanes, SawLayout Layout, int Groups, size_t N>
[[gnu::always_inline]] inline void renderSawStacksChunk(const SawCallVoices& voices, const OscillatorInputRows& rows,
                                                        const SawTables& tables, const SineTable& sine,
                                                        const SawStackSettings& settings, size_t first, size_t count,
                                                        SawChunkSteps<N, Layout>& steps,
                                                        SawChunkReads<N, Layout>& reads, StereoLanes* out)
{
    // The steps come first because sawChunkReads takes the steps it fills, and the mix takes both.
    const SawChunkSounds sounds =
        sawChunkSteps<Lanes, Layout>(voices, rows, sine, settings, first, count, Groups, steps);
    sawChunkReads<Lanes, Layout>(voices, settings, steps, Groups, count, reads);
    // With saws in lanes, the full stack's slots are known to the compiler, which lays out the
    // reads of its two slots of four and its lone ninth saw without a loop around them.
    if constexpr (Layout == SawLayout::sawsInLanes) {
        // Only the nine-saw row has count equal to kSawStackSize, so only nine saws take the
        // unrolled FullStack mix.
        if (settings.count == kSawStackSize) {
            mixSawChunk<Lanes, Layout, Groups, true>(voices, tables, settings, steps, sounds, reads, count, out);
            return;
        }
    }
    mixSawChunk<Lanes, Layout, Groups, false>(voices, tables, settings, steps, sounds, reads, count, out);
}

// The call in chunks of N samples.
template <typename Lanes, SawLayout Layout, int Groups, size_t N>
[[gnu::always_inline]] inline void renderSawStacksInChunks(const SawCallVoices& voices,
                                                           const OscillatorInputRows& rows, const SawTables& tables,
                                                           const SineTable& sine, const SawStackSettings& settings,
                                                           size_t count, StereoLanes* out)
{
    // These buffers are built once per call and reused by every chunk, and each chunk overwrites
    // its own count of entries.
    SawChunkSteps<N, Layout> steps;
    SawChunkReads<N, Layout> reads;
    // Each chunk starts at sample done and writes to out + done. The last chunk is short: with N
    // of 32 and count 70, the chunks hold 32, 32 and 6 samples.
    for (size_t done = 0; done < count; done += N)
        renderSawStacksChunk<Lanes, Layout, Groups>(voices, rows, tables, sine, settings, done,
                                                    std::min(N, count - done), steps, reads, out + done);
}

// Chooses the chunk size from count alone.
template <typename Lanes, SawLayout Layout, int Groups>
[[gnu::always_inline]] inline void renderSawStacksBody(const SawCallVoices& voices, const OscillatorInputRows& rows,
                                                       const SawTables& tables, const SineTable& sine,
                                                       const SawStackSettings& settings, size_t count,
                                                       StereoLanes* out)
{
    // A single sample uses N = 1, so its step and read buffers hold one sample. A count of 0 takes
    // the other branch, whose loop never runs.
    if (count == 1)
        renderSawStacksInChunks<Lanes, Layout, Groups, 1>(voices, rows, tables, sine, settings, 1, out);
    else
        renderSawStacksInChunks<Lanes, Layout, Groups, kSawRunChunk>(voices, rows, tables, sine, settings, count,
                                                                     out);
}

// One voice, or two, with their saws side by side; voices in the lanes of the first four in one
// group of four, others in two.
template <typename Lanes>
[[gnu::always_inline]] inline void renderSawStacksInGroups(const SawCallVoices& voices,
                                                           const OscillatorInputRows& rows, const SawTables& tables,
                                                           const SineTable& sine, const SawStackSettings& settings,
                                                           size_t count, StereoLanes* out)
{
    // Lanes were collected in ascending order, so the last lane is the highest. If it is below
    // kSawSmallGroup, every voice fits one group of voicesInLanes.
    if (voices.total == 1)
        renderSawStacksBody<Lanes, SawLayout::sawsInLanes, 1>(voices, rows, tables, sine, settings, count, out);
    else if (voices.total == 2)
        renderSawStacksBody<Lanes, SawLayout::sawsInLanes, 2>(voices, rows, tables, sine, settings, count, out);
    else if (voices.lane[voices.total - 1] < kSawSmallGroup)
        renderSawStacksBody<Lanes, SawLayout::voicesInLanes, 1>(voices, rows, tables, sine, settings, count, out);
    else
        renderSawStacksBody<Lanes, SawLayout::voicesInLanes, 2>(voices, rows, tables, sine, settings, count, out);
}

// Uses the baseline lane type with the same group choice as the wide build.
void renderSawStacksBaseline(const SawCallVoices& voices, const OscillatorInputRows& rows, const SawTables& tables,
                             const SineTable& sine, const SawStackSettings& settings, size_t count, StereoLanes* out)
{
    renderSawStacksInGroups<BaselineLanes>(voices, rows, tables, sine, settings, count, out);
}

// Compiled under ZEMBRIK_WIDE_BUILD with WideLanes.
ZEMBRIK_WIDE_BUILD void renderSawStacksWide(const SawCallVoices& voices, const OscillatorInputRows& rows,
                                            const SawTables& tables, const SineTable& sine,
                                            const SawStackSettings& settings, size_t count, StereoLanes* out)
{
    renderSawStacksInGroups<WideLanes>(voices, rows, tables, sine, settings, count, out);
}

// More than four voices in one group of eight.
ZEMBRIK_WIDEST_BUILD void renderSawStacksWidest(const SawCallVoices& voices, const OscillatorInputRows& rows,
                                                const SawTables& tables, const SineTable& sine,
                                                const SawStackSettings& settings, size_t count, StereoLanes* out)
{
    // This build always runs one group of voicesInLanes, whatever the lanes.
    renderSawStacksBody<WidestLanes, SawLayout::voicesInLanes, 1>(voices, rows, tables, sine, settings, count, out);
}

} // namespace

SawStackSettings sawStackSettings(int32_t sawCount, double rate, uint32_t oversampling)
{
    // Clamp, then halve. Examples: sawCount 4 gives (4 - 1) / 2 = 1, three saws; 0 clamps to 1,
    // row 0, one saw; 12 clamps to 9, row 4, nine saws.
    const int row = (std::clamp(sawCount, int32_t{1}, int32_t{9}) - 1) / 2;
    SawStackSettings settings;
    settings.count = kMaskSizes[row];
    std::copy(std::begin(kMasks[row]), std::end(kMasks[row]), settings.positions);
    // Three saws give sqrt(3), about 1.732. One saw gives 3 x 0.75 = 2.25, the same as the
    // struct's default.
    settings.gain = std::sqrt(9.0f / settings.count) * (settings.count == 1 ? 0.75f : 1.0f);
    for (int k = 0; k < settings.count; ++k) {
        const int j = settings.positions[k];
        settings.offset[k] = kSawOffset[j];
        // The stack gain is baked into each channel weight, so the mix needs no further scaling.
        settings.left[k] = settings.gain * kSawGain[j] * kSawLeft[j];
        settings.right[k] = settings.gain * kSawGain[j] * kSawRight[j];
        // half takes 0 and 4, so weight k lands in place k % 4 and again in place k % 4 + 4 of
        // slot k / 4. For example, k = 5 fills places 1 and 5 of slot 1. Places past the last saw
        // keep their zero default.
        for (int half = 0; half < 8; half += 4) {
            settings.slotLeft[k / 4][k % 4 + half] = settings.left[k];
            settings.slotRight[k / 4][k % 4 + half] = settings.right[k];
        }
    }
    // Rounds up to whole slots of four: 5 saws give 2 slots, 9 give 3.
    settings.slots = (settings.count + 3) / 4;
    settings.rate = rate;
    settings.samplePeriod = 1.0 / rate;
    settings.harmonicCeilingHz = harmonicCeilingHz(rate, oversampling);
    // Stored as a reciprocal so per-voice band ratios need a multiply, not a division.
    settings.bandScale = 1024.0 / settings.harmonicCeilingHz;
    return settings;
}

void renderSawStacks(VoiceOscillatorState* const (&states)[voiceCount], const OscillatorInputRows& rows,
                     const SawTables& tables, const SineTable& sine, const SawStackSettings& settings, size_t count,
                     StereoLanes* out)
{
    SawCallVoices voices;
    for (int m = 0; m < voiceCount; ++m) {
        if (states[m] == nullptr)
            continue;
        // Voices are packed into voices.lane in ascending m. Null states are skipped, so total
        // counts only the live voices.
        voices.lane[voices.total++] = m;
        voices.state[m] = states[m];
        // A voice never runs past count, even if its row is longer.
        voices.length[m] = std::min(rows.length[m], count);
    }
    // With no voices, out is left untouched.
    if (voices.total == 0)
        return;
    // The eight-voice build is chosen from the voice total first; otherwise the choice depends on
    // whether the wide build can be used.
    if (useEightVoiceBuild(voices.total))
        renderSawStacksWidest(voices, rows, tables, sine, settings, count, out);
    else if (useWideBuild())
        renderSawStacksWide(voices, rows, tables, sine, settings, count, out);
    else
        renderSawStacksBaseline(voices, rows, tables, sine, settings, count, out);
}

void renderSawStacks(const OscillatorLane* voices, int voiceTotal, const SawTables& tables, const SineTable& sine,
                     const SawStackSettings& settings, size_t count, StereoLanes* out)
{
    // The lambda hands each batch's states and rows to the array overload, with the batch's length
    // as count.
    renderFromRecords(voices, voiceTotal, count, out,
                      [&](VoiceOscillatorState* const(&states)[voiceCount], const OscillatorInputRows& rows,
                          size_t length, StereoLanes* lanes) {
                          renderSawStacks(states, rows, tables, sine, settings, length, lanes);
                      });
}

void renderSawStackRun(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                       const SawStackSettings& settings, const VoiceOscillatorInputs* in, size_t count,
                       StereoSample* out)
{
    // Each pass renders at most kRunLength samples, which keeps it within the array overload's
    // limit and this buffer.
    StereoLanes lanes[kRunLength];
    for (size_t done = 0; done < count; done += kRunLength) {
        const size_t length = std::min(kRunLength, count - done);
        // The record points at this voice's state and at its inputs from sample done onward.
        const OscillatorLane voice{&state, in + done, length};
        renderSawStacks(&voice, 1, tables, sine, settings, length, lanes);
        // The voice sits in lane 0, so only that lane's channels are copied out.
        for (size_t i = 0; i < length; ++i)
            out[done + i] = {lanes[i].left[0], lanes[i].right[0]};
    }
}

// A run of one sample, so it keeps the same state handling, to the bit, as longer runs.
StereoSample renderSawStack(VoiceOscillatorState& state, const SawTables& tables, const SineTable& sine,
                            const SawStackSettings& settings, const VoiceOscillatorInputs& in)
{
    StereoSample out;
    renderSawStackRun(state, tables, sine, settings, &in, 1, &out);
    return out;
}

void advanceSawWalks(VoiceOscillatorState& state, Rng& rng, float lowCents, float highCents)
{
    for (int k = 0; k < kSawStackSize; ++k) {
        // A walk counts as arrived within 0.05 cent. Only arrived walks draw a new target, and
        // they draw in position order, so rng use depends on how many arrived.
        if (std::fabs(state.walk[k] - state.walkTarget[k]) < 0.05f)
            state.walkTarget[k] = lowCents + (highCents - lowCents) * fraction31(rng);
        // A one-pole step of 2 % per call: from 0 toward 10, the walk goes to 0.2, then 0.396.
        state.walk[k] += 0.02f * (state.walkTarget[k] - state.walk[k]);
    }
}

} // namespace zembrik::dsp
