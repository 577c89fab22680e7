#include "voice_render.h"

#include "rng_run.h"
#include "voice_controls.h"
#include "voice_filter_run.h"
#include "wavetable_switch.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zembrik::dsp {

namespace {

// The noise of the run for the voices whose stacks sound it: per sample, in voice order, one
// draw for each channel of each voice still sounding in that sample, left first. A sample
// without noise gets silence.
void drawRunNoise(Engine& engine, const RenderCallSetup& call, const RenderSampleInputs* in, size_t count,
                  const int* voices, int voiceTotal)
{
    // soundingBefore[k]: the samples before k that sound noise; a voice sounding for its first
    // length samples takes two draws in each of them.
    bool sounds[kRunLength];
    size_t soundingBefore[kRunLength + 1];
    soundingBefore[0] = 0;
    for (size_t k = 0; k < count; ++k) {
        sounds[k] = call.engineIsSource && soundsNoise(call.builtin, in[k].noise);
        soundingBefore[k + 1] = soundingBefore[k] + (sounds[k] ? 1 : 0);
    }
    VoiceRunValues* runValues[voiceCount];
    size_t drawCount = 0;
    for (int n = 0; n < voiceTotal; ++n) {
        runValues[n] = &engine.voiceRun->voices[voices[n]];
        drawCount += 2 * soundingBefore[runValues[n]->length];
    }
    float noise[2 * voiceCount * kRunLength];
    drawNoiseRun(engine.rng, noise, drawCount);

    const float* take = noise;
    for (size_t k = 0; k < count; ++k) {
        for (int n = 0; n < voiceTotal; ++n) {
            VoiceRunValues& values = *runValues[n];
            if (k >= values.length)
                continue;
            if (sounds[k]) {
                values.oscillator[k].noiseDraw = {take[0], take[1]};
                take += 2;
            } else {
                values.oscillator[k].noiseDraw = StereoSample{};
            }
        }
    }
}

// The oscillators of one voice over its samples of the run, into its filtered and direct
// buses.
void runVoiceOscillators(Engine& engine, int v, const RenderCallSetup& call, const RenderSampleInputs* in,
                         const VoiceRunValues& values)
{
    Voice& voice = engine.voices[v];
    VoiceRunBuffers& buffers = *engine.voiceRun;
    const size_t count = values.length;
    StereoSample* filtered = buffers.filtered[v];
    StereoSample* direct = buffers.direct[v];
    renderBuiltinOscillatorRun(voice.builtin, engine.saw, engine.sine, call.builtin, values.oscillator, count,
                               filtered);
    if (!anyWavetableSounds(call.wavetable)) {
        std::fill(direct, direct + count, StereoSample{});
        return;
    }
    WavetableVoiceInputs* tableIn = buffers.tableIn;
    for (size_t k = 0; k < count; ++k) {
        const VoiceOscillatorInputs& oscillator = values.oscillator[k];
        tableIn[k] = {oscillator.frequencyHz, in[k].oscRamp, oscillator.bloom, oscillator.extraSpreadCents};
    }
    WavetableBuses* tables = buffers.tableOut;
    renderVoiceWavetables(voice.osc, engine.wavetableSwitches->voice[v], call.wavetable, tableIn, count, tables);
    for (size_t k = 0; k < count; ++k) {
        filtered[k] = {filtered[k].left + tables[k].filtered.left, filtered[k].right + tables[k].filtered.right};
        direct[k] = tables[k].direct;
    }
}

} // namespace

// The steps of the voices over a run. The first, for each voice and every sample of the run,
// moves the drift, the note effects, the filter envelope, the fade-in, the envelope, the gains
// and the glide, and keeps what the sample's sound takes of them; it ends the voice after the
// sample in which its envelope ends. The noise of the whole run is drawn next, for all voices
// at once. Then each voice's oscillators run over its samples, and last the voice filters,
// gains and sum go sample by sample, all voices side by side. Apart from the noise (drawn
// in the order sample by sample, voice by voice), no step reads what another voice's steps
// write, so each voice's samples come out as when every voice took one sample at a time.
void renderVoiceRun(Engine& engine, const RenderCallSetup& call, const RenderSampleInputs* in, size_t count,
                    float* left, float* right, uint8_t* activeBefore)
{
    int voices[voiceCount];
    int voiceTotal = 0;
    for (int v = 0; v < voiceCount; ++v)
        if (engine.voices[v].active)
            voices[voiceTotal++] = v;

    for (int n = 0; n < voiceTotal; ++n)
        runVoiceControls(engine, voices[n], call, in, count, engine.voiceRun->voices[voices[n]]);
    drawRunNoise(engine, call, in, count, voices, voiceTotal);

    std::fill(activeBefore, activeBefore + count, uint8_t{0});
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        for (size_t k = 0; k < engine.voiceRun->voices[v].length; ++k)
            activeBefore[k] |= voiceBit(v);
    }

    if (!call.engineIsSource)
        return; // the voices move on, silent
    for (int n = 0; n < voiceTotal; ++n)
        runVoiceOscillators(engine, voices[n], call, in, engine.voiceRun->voices[voices[n]]);
    filterAndSumRun(engine, call, in, count, voices, voiceTotal, left, right);
}

} // namespace zembrik::dsp
