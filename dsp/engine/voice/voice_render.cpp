#include "engine/voice/voice_render.h"

#include "engine/render_display.h"
#include "engine/math/oscillator_math.h"
#include "engine/math/rng_run.h"
#include "engine/osc/sub_osc.h"
#include "engine/voice/voice_controls.h"
#include "engine/voice/voice_filter_run.h"
#include "engine/wavetable/wavetable_switch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace zembrik::dsp {

namespace {

// The noise of the run for the voices whose stacks sound it: per sample, in voice order, one
// draw for each channel of each voice still sounding in that sample, left first. A sample
// without noise gets silence, and a run without noise nothing at all.
void drawRunNoise(OscillatorInputRows& rows, Rng& rng, const RenderCallSetup& call, const RenderSampleInputs* in,
                  size_t count, const int* voices, int voiceTotal)
{
    // Whether the voices' oscillator sounds noise at all, and then above the gate.
    const bool noiseKind = call.engineIsSource && soundsNoise(call.builtin, 1.0f);
    // soundingBefore[k]: the samples before k that sound noise; a voice sounding for its first
    // length samples takes two draws in each of them.
    bool sounds[kRunLength];
    size_t soundingBefore[kRunLength + 1];
    soundingBefore[0] = 0;
    for (size_t k = 0; k < count; ++k) {
        sounds[k] = noiseKind && in[k].noise > kNoiseGate;
        soundingBefore[k + 1] = soundingBefore[k] + (sounds[k] ? 1 : 0);
    }
    // Without noise in the run, no oscillator reads a draw.
    if (soundingBefore[count] == 0)
        return;
    size_t drawCount = 0;
    for (int n = 0; n < voiceTotal; ++n)
        drawCount += 2 * soundingBefore[rows.length[voices[n]]];
    float noise[2 * voiceCount * kRunLength];
    drawNoiseRun(rng, noise, drawCount);

    const float* take = noise;
    if (voiceTotal == voiceCount && std::all_of(rows.length, rows.length + voiceCount,
                                                [count](size_t length) { return length == count; })) {
        // Every voice sounds every sample: a sample's draws, voice by voice and left first,
        // are its rows interleaved.
        for (size_t k = 0; k < count; ++k) {
            if (!sounds[k]) {
                std::fill_n(rows.noiseLeft[k], voiceCount, 0.0f);
                std::fill_n(rows.noiseRight[k], voiceCount, 0.0f);
                continue;
            }
            const Float4 q0 = load4(take), q1 = load4(take + 4), q2 = load4(take + 8), q3 = load4(take + 12);
            storeLanes(rows.noiseLeft[k], __builtin_shufflevector(q0, q1, 0, 2, 4, 6));
            storeLanes(rows.noiseLeft[k] + 4, __builtin_shufflevector(q2, q3, 0, 2, 4, 6));
            storeLanes(rows.noiseRight[k], __builtin_shufflevector(q0, q1, 1, 3, 5, 7));
            storeLanes(rows.noiseRight[k] + 4, __builtin_shufflevector(q2, q3, 1, 3, 5, 7));
            take += 2 * voiceCount;
        }
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        for (int n = 0; n < voiceTotal; ++n) {
            const int v = voices[n];
            if (k >= rows.length[v])
                continue;
            if (sounds[k]) {
                rows.noiseLeft[k][v] = take[0];
                rows.noiseRight[k][v] = take[1];
                take += 2;
            } else {
                rows.noiseLeft[k][v] = rows.noiseRight[k][v] = 0.0f;
            }
        }
    }
}

// Each voice's stack in vowel mode through its vowel filter.
void runVowelFilters(Voices& voiceStates, VoiceRunBuffers& buffers, const RenderCallSetup& call, const int* voices,
                     int voiceTotal)
{
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        float(&state)[12] = voiceAt(voiceStates, v).builtin.vowelState;
        for (size_t k = 0; k < buffers.inputs.length[v]; ++k) {
            const StereoSample x = {buffers.filtered[k].left[v], buffers.filtered[k].right[v]};
            const StereoSample y = applyVowelFilter(call.builtin.vowel, state, x);
            buffers.filtered[k].left[v] = y.left;
            buffers.filtered[k].right[v] = y.right;
        }
    }
}

// The built-in oscillators of the run's voices into their lanes of the filtered bus: the saw
// stacks and the subs alone side by side, the FM stacks one voice after another.
void runBuiltinOscillators(const VoiceRenderPieces& pieces, const RenderCallSetup& call, size_t count,
                           const int* voices, int voiceTotal)
{
    VoiceRunBuffers& buffers = pieces.buffers;
    const BuiltinOscillatorSetup& builtin = call.builtin;
    VoiceOscillatorState* states[voiceCount] = {};
    for (int n = 0; n < voiceTotal; ++n)
        states[voices[n]] = &voiceAt(pieces.voices, voices[n]).builtin;
    switch (builtin.kind) {
    case BuiltinOscillator::sawStack:
    case BuiltinOscillator::vowel:
        renderSawStacks(states, buffers.inputs, pieces.saw, pieces.sine, builtin.saw, count, buffers.filtered);
        if (builtin.kind == BuiltinOscillator::vowel)
            runVowelFilters(pieces.voices, buffers, call, voices, voiceTotal);
        return;
    case BuiltinOscillator::subOnly:
        renderSubs(states, buffers.inputs, pieces.sine, builtin.rate, count, buffers.filtered);
        return;
    case BuiltinOscillator::fmStack:
        break;
    }
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        const size_t length = buffers.inputs.length[v];
        VoiceOscillatorInputs in[kRunLength];
        for (size_t k = 0; k < length; ++k)
            in[k] = inputsAt(buffers.inputs, k, v);
        StereoSample out[kRunLength];
        renderBuiltinOscillatorRun(*states[v], pieces.saw, pieces.sine, builtin, in, length, out);
        for (size_t k = 0; k < length; ++k) {
            buffers.filtered[k].left[v] = out[k].left;
            buffers.filtered[k].right[v] = out[k].right;
        }
    }
}

// The wavetable oscillators of the run's voices, each over its samples, added into its lane of
// the filtered bus or put into its lane of the direct bus. The inputs are taken out of the
// lanes and the buses put back into them for all voices in one pass over the samples, so
// that the rows are read in order rather than a row per sample for every voice.
void runWavetableOscillators(const VoiceRenderPieces& pieces, const RenderCallSetup& call,
                             const RenderSampleInputs* in, size_t count, const int* voices, int voiceTotal)
{
    VoiceRunBuffers& buffers = pieces.buffers;
    const OscillatorInputRows& rows = buffers.inputs;
    for (size_t k = 0; k < count; ++k)
        for (int n = 0; n < voiceTotal; ++n) {
            const int v = voices[n];
            if (k < rows.length[v])
                buffers.tableIn[v][k] = {rows.frequencyHz[k][v], in[k].oscRamp, rows.bloom[k][v],
                                         rows.extraSpreadCents[k][v]};
        }
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        renderVoiceWavetables(voiceAt(pieces.voices, v).osc, pieces.switches.voice[v], call.wavetable,
                              buffers.tableIn[v], rows.length[v], buffers.tableOut[v]);
    }
    // The samples in which all four voices of a half of the lanes sound put their buses back
    // as a 4 x 4 block, the voices' buses its rows and the lanes its columns; the others voice
    // by voice.
    size_t allFour[2] = {count, count};
    bool inRun[voiceCount] = {};
    for (int n = 0; n < voiceTotal; ++n)
        inRun[voices[n]] = true;
    for (int v = 0; v < voiceCount; ++v)
        allFour[v / 4] = std::min(allFour[v / 4], inRun[v] ? rows.length[v] : 0);
    static_assert(sizeof(WavetableBuses) == sizeof(Float4), "a sample's buses: direct left, right, filtered left, right");
    for (size_t k = 0; k < count; ++k)
        for (int half = 0; half < 2; ++half) {
            const int first = 4 * half;
            if (k < allFour[half]) {
                Float4 directLeft = load4(&buffers.tableOut[first][k].direct.left);
                Float4 directRight = load4(&buffers.tableOut[first + 1][k].direct.left);
                Float4 filteredLeft = load4(&buffers.tableOut[first + 2][k].direct.left);
                Float4 filteredRight = load4(&buffers.tableOut[first + 3][k].direct.left);
                transpose(directLeft, directRight, filteredLeft, filteredRight);
                storeLanes(buffers.filtered[k].left + first, load4(buffers.filtered[k].left + first) + filteredLeft);
                storeLanes(buffers.filtered[k].right + first, load4(buffers.filtered[k].right + first) + filteredRight);
                storeLanes(buffers.direct[k].left + first, directLeft);
                storeLanes(buffers.direct[k].right + first, directRight);
                continue;
            }
            for (int v = first; v < first + 4; ++v) {
                if (!inRun[v] || k >= rows.length[v])
                    continue;
                const WavetableBuses& out = buffers.tableOut[v][k];
                buffers.filtered[k].left[v] += out.filtered.left;
                buffers.filtered[k].right[v] += out.filtered.right;
                buffers.direct[k].left[v] = out.direct.left;
                buffers.direct[k].right[v] = out.direct.right;
            }
        }
}

// Rows [0, count) of `from` as rows [first, first + count) of `to`.
template <typename Row>
void placeRows(Row* to, const Row* from, size_t first, size_t count)
{
    std::memcpy(to + first, from, count * sizeof(Row));
}

// The control steps of the voices still active after sample split - 1 of a run, over samples
// split .. count - 1: worked out in the buffers kept for them, then placed behind the rows of
// the samples before, each voice's length with them.
void runControlsAfterSnapshot(const VoiceRenderPieces& pieces, const RenderCallSetup& call,
                              const RenderSampleInputs* in, size_t split, size_t count, const int* voices,
                              int voiceTotal)
{
    VoiceRunBuffers& buffers = pieces.buffers;
    VoiceRunBuffers& after = *buffers.afterSnapshot;
    int still[voiceCount];
    int stillTotal = 0;
    for (int n = 0; n < voiceTotal; ++n)
        if (voiceAt(pieces.voices, voices[n]).active)
            still[stillTotal++] = voices[n];
    if (stillTotal == 0)
        return;
    const VoiceRenderPieces afterPieces{pieces.voices, pieces.filterMemo, pieces.switches, after,      pieces.rng,
                                        pieces.display, pieces.saw,       pieces.sine,     pieces.ranks};
    const size_t rest = count - split;
    runVoiceControls(afterPieces, call, in + split, rest, still, stillTotal);

    OscillatorInputRows& rows = buffers.inputs;
    const OscillatorInputRows& afterRows = after.inputs;
    for (int n = 0; n < stillTotal; ++n)
        rows.length[still[n]] = split + afterRows.length[still[n]];
    placeRows(rows.frequencyHz, afterRows.frequencyHz, split, rest);
    placeRows(rows.bloom, afterRows.bloom, split, rest);
    placeRows(rows.extraSpreadCents, afterRows.extraSpreadCents, split, rest);
    placeRows(rows.detuneCents, afterRows.detuneCents, split, rest);
    placeRows(rows.pulse, afterRows.pulse, split, rest);
    placeRows(rows.sub, afterRows.sub, split, rest);
    placeRows(rows.noise, afterRows.noise, split, rest);
    placeRows(rows.velocityGain, afterRows.velocityGain, split, rest);
    placeRows(buffers.semitones, after.semitones, split, rest);
    placeRows(buffers.filterEnv, after.filterEnv, split, rest);
    placeRows(buffers.scale, after.scale, split, rest);
}

} // namespace

// The steps of the voices over a run. The first, for each voice and every sample of the run,
// moves the drift, the note effects, the filter envelope, the fade-in, the envelope, the gains
// and the glide, and keeps what the sample's sound takes of them; it ends the voice after the
// sample in which its envelope ends. The noise of the whole run is drawn next, for all voices
// at once. Then the voices' oscillators run over their samples, and last the voice filters,
// gains and sum go sample by sample, all voices side by side. Apart from the noise (drawn
// in the order sample by sample, voice by voice), no step reads what another voice's steps
// write, so each voice's samples come out as when every voice took one sample at a time.
void renderVoiceRun(const VoiceRenderPieces& pieces, const RenderCallSetup& call, const RenderSampleInputs* in,
                    size_t count, float* left, float* right, uint8_t* activeBefore, size_t shownAfter,
                    ShownVoice* shown)
{
    VoiceRunBuffers& buffers = pieces.buffers;
    int voices[voiceCount];
    int voiceTotal = 0;
    for (int v = 0; v < voiceCount; ++v)
        if (voiceAt(pieces.voices, v).active)
            voices[voiceTotal++] = v;

    // A snapshot inside the run takes the voices between their control steps before it and
    // those after it; the oscillators and the filters run over the whole run.
    if (shown != nullptr && shownAfter + 1 < count) {
        runVoiceControls(pieces, call, in, shownAfter + 1, voices, voiceTotal);
        for (int v = 0; v < voiceCount; ++v)
            shown[v] = shownVoice(voiceAt(pieces.voices, v), pieces.display, v);
        runControlsAfterSnapshot(pieces, call, in, shownAfter + 1, count, voices, voiceTotal);
    } else {
        runVoiceControls(pieces, call, in, count, voices, voiceTotal);
    }
    drawRunNoise(buffers.inputs, pieces.rng, call, in, count, voices, voiceTotal);

    // Every voice of the run is active before each sample up to its last; most sound the
    // whole run.
    uint8_t inRun = 0;
    for (int n = 0; n < voiceTotal; ++n)
        inRun |= voiceBit(voices[n]);
    std::fill(activeBefore, activeBefore + count, inRun);
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        for (size_t k = buffers.inputs.length[v]; k < count; ++k)
            activeBefore[k] &= static_cast<uint8_t>(~voiceBit(v));
    }

    if (!call.engineIsSource)
        return; // the voices move on, silent
    runBuiltinOscillators(pieces, call, count, voices, voiceTotal);
    if (anyWavetableSounds(call.wavetable)) {
        runWavetableOscillators(pieces, call, in, count, voices, voiceTotal);
    } else {
        std::fill(buffers.direct, buffers.direct + count, StereoLanes{});
    }
    filterAndSumRun(pieces.voices, pieces.filterMemo, buffers, call, in, count, voices, voiceTotal, left, right);
}

} // namespace zembrik::dsp
