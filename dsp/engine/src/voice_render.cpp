#include "voice_render.h"

#include "clamps.h"
#include "detune_bloom.h"
#include "smootherstep.h"
#include "tuning.h"
#include "voice_envelope.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

constexpr float kJumpSemitones = 0.4f; // a larger step between two samples counts as a jump

void advanceFilterEnvelope(Voice& voice, const RenderCallSetup& call)
{
    if (voice.justStarted) {
        voice.filterEnvValue += call.fenvStep;
        if (voice.filterEnvValue >= 1.0f) {
            voice.filterEnvValue = 1.0f;
            voice.justStarted = false;
        }
    } else {
        voice.filterEnvValue *= call.fenvDecayMul;
    }
}

void advanceFadeIn(Voice& voice, const RenderCallSetup& call)
{
    if (voice.fadeProgress >= 1.0f)
        return;
    const float seconds = voice.fadeTime > call.attack ? voice.fadeTime : call.fadeMin;
    voice.fadeProgress = std::min(voice.fadeProgress + static_cast<float>(1.0 / call.rate) / seconds, 1.0f);
    voice.fadeValue = voice.fadeStart + smootherstep(clamp01(voice.fadeProgress)) * (1.0f - voice.fadeStart);
}

// Instant rise, 4 ms fall; records the largest one-sample steps for the click check. The
// velocity gain slides toward its target with gainCoef.
void advanceGain(Voice& voice, DisplayState& display, float gainCoef, const RenderCallSetup& call)
{
    const float x = voice.envValue * (call.arpOn ? 1.0f : voice.fadeValue);
    const float previous = voice.smoothedGain;
    const float next = x >= previous ? x : previous + (x - previous) * call.gainFall;
    voice.smoothedGain = next;
    display.gainStepPeaks[0] = std::max(display.gainStepPeaks[0], next - previous);
    display.gainStepPeaks[1] = std::max(display.gainStepPeaks[1], previous - next);
    voice.gain += (voice.targetGain - voice.gain) * gainCoef;
    voice.level = next;
}

// The steps of the voices over a run. The first, for each voice and every sample of the run,
// moves the drift, the note effects, the filter envelope, the fade-in, the envelope, the gains
// and the glide, and keeps what the sample's sound takes of them; it ends the voice after the
// sample in which its envelope ends. The noise of the whole run is drawn next, for all voices
// at once. Then each voice's oscillators run over its samples, and last the voice filters,
// gains and sum go sample by sample. Apart from the noise (drawn in the order sample by
// sample, voice by voice), no step reads what another voice's steps write, so each voice's
// samples come out as when every voice took one sample at a time.
void runVoiceControls(Engine& engine, int v, const RenderCallSetup& call, const RenderSampleInputs* in, size_t count,
                      VoiceRunValues& values)
{
    Voice& voice = engine.voices[v];
    const double secondsPerSample = 1.0 / call.rate;
    // A voice whose glide is over, and which does not move, keeps its glide pitch all run, and
    // its detune does not bloom: both are worked out once.
    const GlideRecord& record = voice.glide;
    const bool settled =
        !voice.moving && !(record.startDelay + record.duration > record.clock) && glideProgress(record) >= 1.0;
    const float settledGlide = settled ? glideValue(record) : 0.0f;
    size_t k = 0;
    bool ended = false;
    while (k < count && !ended) {
        const RenderSampleInputs& at = in[k];
        voice.drift += (voice.driftTarget - voice.drift) / 64.0f;
        NoteEffectValues noteEffects;
        if (call.noteEffects.on)
            noteEffects = advanceNoteEffects(voice, engine.noteRank[v], engine.rankCount, call.noteEffects, at.notePulse);
        const float glide = settled ? settledGlide : glideValue(voice.glide);
        values.semitones[k] = glide + at.pitchOffset + voice.drift * at.wash * 0.01f + noteEffects.pitchOffset;
        advanceFilterEnvelope(voice, call);
        values.filterEnv[k] = voice.filterEnvValue;
        const DetuneBloom bloom = settled ? DetuneBloom{} : detuneBloom(voice, at.wash);
        VoiceOscillatorInputs& oscillator = values.oscillator[k];
        oscillator.bloom = bloom.factor;
        oscillator.extraSpreadCents = bloom.extraCents;
        oscillator.detuneCents = at.detune;
        oscillator.pulse = at.pulse;
        oscillator.sub = at.sub;
        oscillator.noise = at.noise;
        oscillator.velocityGain = voice.gain;

        advanceFadeIn(voice, call);
        ended = advanceEnvelope(voice);
        advanceGain(voice, engine.display, engine.smoothers.gainCoef, call);
        if (std::fabs(glide - voice.lastPitch) > kJumpSemitones)
            ++voice.jumps;
        voice.lastPitch = glide;
        if (!settled && advanceGlide(voice.glide, secondsPerSample))
            voice.moving = false;
        values.scale[k] = voice.smoothedGain * voice.gain * at.arpGain[v] * noteEffects.volume;
        ++k;
    }
    values.length = k;
    double frequencies[kRunLength];
    pitchesToHz(values.semitones, frequencies, static_cast<int>(k));
    for (size_t n = 0; n < k; ++n)
        values.oscillator[n].frequencyHz = frequencies[n];
    const VoiceOscillatorInputs& last = values.oscillator[k - 1];
    engine.display.detuneShown[v] = last.bloom * call.detune + last.extraSpreadCents;
    if (ended) {
        voice.active = false;
        voice.gate = false;
        voice.level = 0.0f;
        voice.smoothedGain = 0.0f;
    }
}

// The noise of the run for the voices whose stacks sound it: per sample, in voice order, one
// draw for each channel of each voice still sounding in that sample, left first. A sample
// without noise gets silence.
void drawRunNoise(Engine& engine, const RenderCallSetup& call, const RenderSampleInputs* in, size_t count,
                  const int* voices, int voiceTotal)
{
    for (size_t k = 0; k < count; ++k) {
        const bool sounds = call.engineIsSource && soundsNoise(call.builtin, in[k].noise);
        for (int n = 0; n < voiceTotal; ++n) {
            VoiceRunValues& values = engine.voiceRun->voices[voices[n]];
            if (k < values.length)
                values.oscillator[k].noiseDraw = sounds ? drawNoise(engine.rng) : StereoSample{};
        }
    }
}

bool anyWavetableSounds(const WavetableCallSetup& setup)
{
    return std::any_of(std::begin(setup.osc), std::end(setup.osc),
                       [](const WavetableOscCall& osc) { return osc.sounds; });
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
    renderWavetableOscillatorsRun(voice.osc, call.wavetable, tableIn, count, tables);
    for (size_t k = 0; k < count; ++k) {
        filtered[k] = {filtered[k].left + tables[k].filtered.left, filtered[k].right + tables[k].filtered.right};
        direct[k] = tables[k].direct;
    }
}

// The voice filters, gains and sum of one sample, voice by voice: each voice's filter is a
// chain from sample to sample, so the voices take their turns within each sample and their
// chains overlap.
void filterAndSum(Engine& engine, const RenderCallSetup& call, const RenderSampleInputs& at, size_t k,
                  const int* voices, int voiceTotal, float& left, float& right)
{
    VoiceRunBuffers& buffers = *engine.voiceRun;
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        const VoiceRunValues& values = buffers.voices[v];
        if (k >= values.length)
            continue;
        Voice& voice = engine.voices[v];
        if (at.updateFilter || voice.filterA2 == 0.0f)
            setVoiceFilterAt(voice, engine.filterMemo[v], values.filterEnv[k] * 6.0f * at.filterEnv + at.logCutoff,
                             at.damping, call.rate);
        StereoSample out = runVoiceFilter(voice, buffers.filtered[v][k], call.filterType, at.damping);
        out.left = buffers.direct[v][k].left + out.left * at.filterOutputGain;
        out.right = buffers.direct[v][k].right + out.right * at.filterOutputGain;
        left += out.left * values.scale[k];
        right += out.right * values.scale[k];
    }
}

} // namespace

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

    if (!call.engineIsSource) {
        // The voices are silent, but each adds its share like any other.
        for (size_t k = 0; k < count; ++k)
            for (int n = 0; n < voiceTotal; ++n) {
                const VoiceRunValues& values = engine.voiceRun->voices[voices[n]];
                if (k < values.length) {
                    left[k] += 0.0f * values.scale[k];
                    right[k] += 0.0f * values.scale[k];
                }
            }
        return;
    }
    for (int n = 0; n < voiceTotal; ++n)
        runVoiceOscillators(engine, voices[n], call, in, engine.voiceRun->voices[voices[n]]);
    for (size_t k = 0; k < count; ++k)
        filterAndSum(engine, call, in[k], k, voices, voiceTotal, left[k], right[k]);
}

} // namespace zembrik::dsp
