#include "voice_render.h"

#include "clamps.h"
#include "detune_bloom.h"
#include "rng_run.h"
#include "smootherstep.h"
#include "tuning.h"
#include "voice_envelope.h"
#include "wide_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

namespace {

constexpr float kJumpSemitones = 0.4f; // a larger step between two samples counts as a jump

// The parts of a voice that move from sample to sample in its control steps, kept in locals
// over a run and written back at its end.
struct VoiceControlState {
    float drift;
    float filterEnv;
    bool filterEnvRising;
    float fadeProgress;
    float fadeValue;
    EnvelopeState envelope;
    float smoothedGain;
    float gain;
    float lastPitch;
    uint32_t jumps;
    float gainRisePeak;
    float gainFallPeak;
};

// What those steps take that stays fixed over the run.
struct VoiceControlSteps {
    float driftTarget;
    float fenvStep;
    float fenvDecayMul;
    float fadeStep;  // fade-in progress per sample
    float fadeStart;
    EnvelopeSteps envelope;
    bool arpOn;
    float gainFall;
    float targetGain;
    float gainCoef;
};

VoiceControlState loadControlState(const Voice& voice, const DisplayState& display)
{
    return {voice.drift,        voice.filterEnvValue,           voice.justStarted,
            voice.fadeProgress, voice.fadeValue,                {voice.envValue, voice.envStage},
            voice.smoothedGain, voice.gain,                     voice.lastPitch,
            voice.jumps,        display.gainStepPeaks[0],       display.gainStepPeaks[1]};
}

void storeControlState(const VoiceControlState& state, Voice& voice, DisplayState& display)
{
    voice.drift = state.drift;
    voice.filterEnvValue = state.filterEnv;
    voice.justStarted = state.filterEnvRising;
    voice.fadeProgress = state.fadeProgress;
    voice.fadeValue = state.fadeValue;
    voice.envValue = state.envelope.value;
    voice.envStage = state.envelope.stage;
    voice.smoothedGain = state.smoothedGain;
    voice.level = state.smoothedGain;
    voice.gain = state.gain;
    voice.lastPitch = state.lastPitch;
    voice.jumps = state.jumps;
    display.gainStepPeaks[0] = state.gainRisePeak;
    display.gainStepPeaks[1] = state.gainFallPeak;
}

VoiceControlSteps controlSteps(const Voice& voice, const RenderCallSetup& call, float gainCoef)
{
    const float seconds = voice.fadeTime > call.attack ? voice.fadeTime : call.fadeMin;
    return {voice.driftTarget,
            call.fenvStep,
            call.fenvDecayMul,
            static_cast<float>(1.0 / call.rate) / seconds,
            voice.fadeStart,
            envelopeSteps(voice),
            call.arpOn,
            call.gainFall,
            voice.targetGain,
            gainCoef};
}

void advanceFilterEnvelope(VoiceControlState& state, const VoiceControlSteps& steps)
{
    if (state.filterEnvRising) {
        state.filterEnv += steps.fenvStep;
        if (state.filterEnv >= 1.0f) {
            state.filterEnv = 1.0f;
            state.filterEnvRising = false;
        }
    } else {
        state.filterEnv *= steps.fenvDecayMul;
    }
}

void advanceFadeIn(VoiceControlState& state, const VoiceControlSteps& steps)
{
    if (state.fadeProgress >= 1.0f)
        return;
    state.fadeProgress = std::min(state.fadeProgress + steps.fadeStep, 1.0f);
    state.fadeValue = steps.fadeStart + smootherstep(clamp01(state.fadeProgress)) * (1.0f - steps.fadeStart);
}

// Instant rise, 4 ms fall; records the largest one-sample steps for the click check. The
// velocity gain slides toward its target with gainCoef.
void advanceGain(VoiceControlState& state, const VoiceControlSteps& steps)
{
    const float x = state.envelope.value * (steps.arpOn ? 1.0f : state.fadeValue);
    const float previous = state.smoothedGain;
    const float next = x >= previous ? x : previous + (x - previous) * steps.gainFall;
    state.smoothedGain = next;
    state.gainRisePeak = std::max(state.gainRisePeak, next - previous);
    state.gainFallPeak = std::max(state.gainFallPeak, previous - next);
    state.gain += (steps.targetGain - state.gain) * steps.gainCoef;
}

// pitchesToHz, four pitches at a time, in the wide build.
ZEMBRIK_WIDE_BUILD void pitchesToHzWide(const float* semitones, double* hz, int count)
{
    int k = 0;
    for (; k + 3 < count; k += 4)
        pitchesToHz4(semitones + k, hz + k);
    pitchesToHz(semitones + k, hz + k, count - k);
}

// The frequencies of the voice's run, the detune it shows, and its end when its envelope
// ended.
void finishVoiceControls(Engine& engine, int v, const RenderCallSetup& call, VoiceRunValues& values, bool ended)
{
    const size_t count = values.length;
    double frequencies[kRunLength];
    if (useWideBuild())
        pitchesToHzWide(values.semitones, frequencies, static_cast<int>(count));
    else
        pitchesToHz(values.semitones, frequencies, static_cast<int>(count));
    for (size_t n = 0; n < count; ++n)
        values.oscillator[n].frequencyHz = frequencies[n];
    const VoiceOscillatorInputs& last = values.oscillator[count - 1];
    engine.display.detuneShown[v] = last.bloom * call.detune + last.extraSpreadCents;
    if (ended) {
        Voice& voice = engine.voices[v];
        voice.active = false;
        voice.gate = false;
        voice.level = 0.0f;
        voice.smoothedGain = 0.0f;
    }
}

bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Whether the fade-in, the envelope and the gains stand still: one step of each leaves them
// as they are to the bit, so every step of the run does (the same sums of the same values),
// and the largest gain steps, once taken with the step's zero, stay too. Takes that one step
// of the peaks when they do.
bool gainsStandStill(VoiceControlState& state, const VoiceControlSteps& steps)
{
    VoiceControlState trial = state;
    advanceFadeIn(trial, steps);
    const bool ended = advanceEnvelope(trial.envelope, steps.envelope);
    advanceGain(trial, steps);
    const bool still = !ended && sameBits(trial.fadeProgress, state.fadeProgress) &&
                       sameBits(trial.fadeValue, state.fadeValue) && trial.envelope.stage == state.envelope.stage &&
                       sameBits(trial.envelope.value, state.envelope.value) &&
                       sameBits(trial.smoothedGain, state.smoothedGain) && sameBits(trial.gain, state.gain);
    if (still) {
        state.gainRisePeak = trial.gainRisePeak;
        state.gainFallPeak = trial.gainFallPeak;
    }
    return still;
}

// The control steps of a voice over a run in which only its drift and its falling filter
// envelope move: a settled glide, no note effects, the gains standing still. The same values
// as the full steps, without those that give back what they take.
void runSteadyVoiceControls(VoiceControlState& state, const VoiceControlSteps& steps, float glide, int v,
                            const RenderSampleInputs* in, size_t count, VoiceRunValues& values)
{
    const NoteEffectValues noteEffects;
    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        state.drift += (steps.driftTarget - state.drift) / 64.0f;
        values.semitones[k] = glide + at.pitchOffset + state.drift * at.wash * 0.01f + noteEffects.pitchOffset;
        state.filterEnv *= steps.fenvDecayMul;
        values.filterEnv[k] = state.filterEnv;
        VoiceOscillatorInputs& oscillator = values.oscillator[k];
        oscillator.bloom = DetuneBloom{}.factor;
        oscillator.extraSpreadCents = DetuneBloom{}.extraCents;
        oscillator.detuneCents = at.detune;
        oscillator.pulse = at.pulse;
        oscillator.sub = at.sub;
        oscillator.noise = at.noise;
        oscillator.velocityGain = state.gain;
        values.scale[k] = state.smoothedGain * state.gain * at.arpGain[v] * noteEffects.volume;
    }
    // The glide pitch holds still: only the first sample may count a jump.
    if (count > 0) {
        if (std::fabs(glide - state.lastPitch) > kJumpSemitones)
            ++state.jumps;
        state.lastPitch = glide;
    }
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
    const VoiceControlSteps steps = controlSteps(voice, call, engine.smoothers.gainCoef);
    VoiceControlState state = loadControlState(voice, engine.display);
    if (settled && !call.noteEffects.on && !state.filterEnvRising && gainsStandStill(state, steps)) {
        runSteadyVoiceControls(state, steps, settledGlide, v, in, count, values);
        storeControlState(state, voice, engine.display);
        values.length = count;
        finishVoiceControls(engine, v, call, values, false);
        return;
    }
    size_t k = 0;
    bool ended = false;
    while (k < count && !ended) {
        const RenderSampleInputs& at = in[k];
        state.drift += (steps.driftTarget - state.drift) / 64.0f;
        NoteEffectValues noteEffects;
        if (call.noteEffects.on)
            noteEffects =
                advanceNoteEffects(voice, engine.noteRank[v], engine.rankCount, call.noteEffects, at.notePulse);
        const float glide = settled ? settledGlide : glideValue(voice.glide);
        values.semitones[k] = glide + at.pitchOffset + state.drift * at.wash * 0.01f + noteEffects.pitchOffset;
        advanceFilterEnvelope(state, steps);
        values.filterEnv[k] = state.filterEnv;
        const DetuneBloom bloom = settled ? DetuneBloom{} : detuneBloom(voice, at.wash);
        VoiceOscillatorInputs& oscillator = values.oscillator[k];
        oscillator.bloom = bloom.factor;
        oscillator.extraSpreadCents = bloom.extraCents;
        oscillator.detuneCents = at.detune;
        oscillator.pulse = at.pulse;
        oscillator.sub = at.sub;
        oscillator.noise = at.noise;
        oscillator.velocityGain = state.gain;

        advanceFadeIn(state, steps);
        ended = advanceEnvelope(state.envelope, steps.envelope);
        advanceGain(state, steps);
        if (std::fabs(glide - state.lastPitch) > kJumpSemitones)
            ++state.jumps;
        state.lastPitch = glide;
        if (!settled && advanceGlide(voice.glide, secondsPerSample))
            voice.moving = false;
        values.scale[k] = state.smoothedGain * state.gain * at.arpGain[v] * noteEffects.volume;
        ++k;
    }
    storeControlState(state, voice, engine.display);
    values.length = k;
    finishVoiceControls(engine, v, call, values, ended);
}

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
    bool allWhole = true;
    for (int n = 0; n < voiceTotal; ++n) {
        runValues[n] = &engine.voiceRun->voices[voices[n]];
        drawCount += 2 * soundingBefore[runValues[n]->length];
        allWhole = allWhole && runValues[n]->length == count;
    }
    uint32_t draws[2 * voiceCount * kRunLength];
    drawMany(engine.rng, draws, drawCount);
    float noise[2 * voiceCount * kRunLength];
    for (size_t i = 0; i < drawCount; ++i)
        noise[i] = noiseFromDraw(draws[i]);

    const float* take = noise;
    for (size_t k = 0; k < count; ++k) {
        for (int n = 0; n < voiceTotal; ++n) {
            VoiceRunValues& values = *runValues[n];
            if (!allWhole && k >= values.length)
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

// What the filter and sum of a voice take over the run, looked up once.
struct VoiceFilterRun {
    Voice* voice;
    VoiceFilterMemo* memo;
    const VoiceRunValues* values;
    const StereoSample* filtered;
    const StereoSample* direct;
};

// The voice filters, gains and sum of one sample, voice by voice: each voice's filter is a
// chain from sample to sample, so the voices take their turns within each sample and their
// chains overlap.
void filterAndSum(const VoiceFilterRun* runs, int voiceTotal, const RenderCallSetup& call,
                  const RenderSampleInputs& at, size_t k, float& left, float& right)
{
    for (int n = 0; n < voiceTotal; ++n) {
        const VoiceFilterRun& run = runs[n];
        const VoiceRunValues& values = *run.values;
        if (k >= values.length)
            continue;
        Voice& voice = *run.voice;
        if (at.updateFilter || voice.filterA2 == 0.0f)
            setVoiceFilterAt(voice, *run.memo, values.filterEnv[k] * 6.0f * at.filterEnv + at.logCutoff, at.damping,
                             call.rate);
        StereoSample out = runVoiceFilter(voice, run.filtered[k], call.filterType, at.damping);
        out.left = run.direct[k].left + out.left * at.filterOutputGain;
        out.right = run.direct[k].right + out.right * at.filterOutputGain;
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
    VoiceFilterRun runs[voiceCount];
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        runs[n] = {&engine.voices[v], &engine.filterMemo[v], &engine.voiceRun->voices[v],
                   engine.voiceRun->filtered[v], engine.voiceRun->direct[v]};
    }
    for (size_t k = 0; k < count; ++k)
        filterAndSum(runs, voiceTotal, call, in[k], k, left[k], right[k]);
}

} // namespace zembrik::dsp
