#include "voice_controls.h"

#include "clamps.h"
#include "detune_bloom.h"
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

// One sample of the drift, and the sounding pitch it gives with the glide pitch, the shared
// offsets and the note vibrato.
inline float stepPitch(VoiceControlState& state, const VoiceControlSteps& steps, const RenderSampleInputs& at,
                       float glide, float noteOffset)
{
    state.drift += (steps.driftTarget - state.drift) / 64.0f;
    return glide + at.pitchOffset + state.drift * at.wash * 0.01f + noteOffset;
}

// What the oscillators take in one sample, besides the frequency and the noise.
inline void setOscillatorInputs(VoiceOscillatorInputs& oscillator, DetuneBloom bloom, const RenderSampleInputs& at,
                                float velocityGain)
{
    oscillator.bloom = bloom.factor;
    oscillator.extraSpreadCents = bloom.extraCents;
    oscillator.detuneCents = at.detune;
    oscillator.pulse = at.pulse;
    oscillator.sub = at.sub;
    oscillator.noise = at.noise;
    oscillator.velocityGain = velocityGain;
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
                            const RenderSampleInputs* in, size_t count, VoiceRunValues& values,
                            float (*scale)[voiceCount])
{
    const NoteEffectValues noteEffects;
    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        values.semitones[k] = stepPitch(state, steps, at, glide, noteEffects.pitchOffset);
        state.filterEnv *= steps.fenvDecayMul;
        values.filterEnv[k] = state.filterEnv;
        setOscillatorInputs(values.oscillator[k], DetuneBloom{}, at, state.gain);
        scale[k][v] = state.smoothedGain * state.gain * at.arpGain[v] * noteEffects.volume;
    }
    // The glide pitch holds still: only the first sample may count a jump.
    if (count > 0) {
        if (std::fabs(glide - state.lastPitch) > kJumpSemitones)
            ++state.jumps;
        state.lastPitch = glide;
    }
}

} // namespace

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
        runSteadyVoiceControls(state, steps, settledGlide, v, in, count, values, engine.voiceRun->scale);
        storeControlState(state, voice, engine.display);
        values.length = count;
        finishVoiceControls(engine, v, call, values, false);
        return;
    }
    size_t k = 0;
    bool ended = false;
    while (k < count && !ended) {
        const RenderSampleInputs& at = in[k];
        NoteEffectValues noteEffects;
        if (call.noteEffects.on)
            noteEffects =
                advanceNoteEffects(voice, engine.noteRank[v], engine.rankCount, call.noteEffects, at.notePulse);
        const float glide = settled ? settledGlide : glideValue(voice.glide);
        values.semitones[k] = stepPitch(state, steps, at, glide, noteEffects.pitchOffset);
        advanceFilterEnvelope(state, steps);
        values.filterEnv[k] = state.filterEnv;
        setOscillatorInputs(values.oscillator[k], settled ? DetuneBloom{} : detuneBloom(voice, at.wash), at,
                            state.gain);

        advanceFadeIn(state, steps);
        ended = advanceEnvelope(state.envelope, steps.envelope);
        advanceGain(state, steps);
        if (std::fabs(glide - state.lastPitch) > kJumpSemitones)
            ++state.jumps;
        state.lastPitch = glide;
        if (!settled && advanceGlide(voice.glide, secondsPerSample))
            voice.moving = false;
        engine.voiceRun->scale[k][v] = state.smoothedGain * state.gain * at.arpGain[v] * noteEffects.volume;
        ++k;
    }
    storeControlState(state, voice, engine.display);
    values.length = k;
    finishVoiceControls(engine, v, call, values, ended);
}

} // namespace zembrik::dsp
