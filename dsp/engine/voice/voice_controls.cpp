#include "engine/voice/voice_controls.h"

#include "common/clamps.h"
#include "engine/voice/detune_bloom.h"
#include "common/smootherstep.h"
#include "common/tuning.h"
#include "engine/voice/voice_envelope.h"
#include "common/wide_build.h"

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

VoiceControlSteps controlSteps(const Voice& voice, const RenderCallSetup& call)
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
            call.gainCoef};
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

void pitchesToHzIn(const float* semitones, double* hz, int count)
{
    if (useWideBuild())
        pitchesToHzWide(semitones, hz, count);
    else
        pitchesToHz(semitones, hz, count);
}

// pitchesToHz of whole rows, eight pitches (a row) at a time, in the AVX-512 build.
ZEMBRIK_WIDEST_BUILD void rowPitchesToHzWidest(const float* semitones, double* hz, int rows)
{
    for (int k = 0; k < rows * voiceCount; k += voiceCount)
        pitchesToHz8(semitones + k, hz + k);
}

// The frequencies of the run's voices from their pitches: row by row while most lanes hold a
// voice, else voice by voice. The rows go to the AVX-512 build where the saw stacks of as many
// voices do (a voice alone stays off it: there the 512-bit units would run for its
// conversion alone, which measured slower).
void runFrequencies(VoiceRunBuffers& buffers, size_t count, const int* voices, int voiceTotal)
{
    OscillatorInputRows& rows = buffers.inputs;
    if (2 * voiceTotal > voiceCount) {
        if (useEightVoiceBuild(voiceTotal))
            rowPitchesToHzWidest(&buffers.semitones[0][0], &rows.frequencyHz[0][0], static_cast<int>(count));
        else
            pitchesToHzIn(&buffers.semitones[0][0], &rows.frequencyHz[0][0], static_cast<int>(count) * voiceCount);
        return;
    }
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        const size_t length = rows.length[v];
        float semitones[kRunLength];
        double hz[kRunLength];
        for (size_t k = 0; k < length; ++k)
            semitones[k] = buffers.semitones[k][v];
        pitchesToHzIn(semitones, hz, static_cast<int>(length));
        for (size_t k = 0; k < length; ++k)
            rows.frequencyHz[k][v] = hz[k];
    }
}

// The halves of a row (four lanes each) that hold one of a set of voices.
int halvesOf(uint8_t voices)
{
    return (voices & 0x0F ? 1 : 0) | (voices & 0xF0 ? 2 : 0);
}

// What every voice's oscillators take alike in each sample (0 + x: a level of -0 is taken as
// +0).
void runSharedInputs(OscillatorInputRows& rows, const RenderSampleInputs* in, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        rows.detuneCents[k] = 0.0f + in[k].detune;
        rows.pulse[k] = 0.0f + in[k].pulse;
        rows.sub[k] = 0.0f + in[k].sub;
        rows.noise[k] = 0.0f + in[k].noise;
    }
}

// The detune voice v shows after the run, and its end when its envelope ended.
void finishVoiceControls(Voice& voice, DisplayState& display, const OscillatorInputRows& rows, int v,
                         const RenderCallSetup& call, bool ended)
{
    const size_t last = rows.length[v] - 1;
    display.detuneShown[v] = rows.bloom[last][v] * call.detune + rows.extraSpreadCents[last][v];
    if (ended) {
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

// What a steady voice holds over the run (runSteadyVoiceControls), a lane per voice.
struct SteadyLanes {
    alignas(32) float drift[voiceCount] = {};
    alignas(32) float driftTarget[voiceCount] = {};
    alignas(32) float glide[voiceCount] = {};
    alignas(32) float filterEnv[voiceCount] = {};
    alignas(32) float gain[voiceCount] = {};     // the velocity gain
    alignas(32) float envelope[voiceCount] = {}; // smoothed gain x velocity gain
};

// The control steps of the voices in a run in which only their drift and their falling filter
// envelope move: a settled glide, no note effects, the gains standing still. The same values,
// lane by lane, as the full steps, without those that give back what they take; lanes
// [first, first + the lanes of F) at once.
template <typename F>
[[gnu::always_inline]] inline void runSteadyLanes(SteadyLanes& lanes, float fenvDecayMul, const RenderSampleInputs* in,
                                                  size_t count, int first, VoiceRunBuffers& buffers)
{
    const NoteEffectValues noteEffects;
    OscillatorInputRows& rows = buffers.inputs;
    F drift = loadLanes<F>(lanes.drift + first), filterEnv = loadLanes<F>(lanes.filterEnv + first);
    const F driftTarget = loadLanes<F>(lanes.driftTarget + first), glide = loadLanes<F>(lanes.glide + first);
    const F gain = loadLanes<F>(lanes.gain + first), envelope = loadLanes<F>(lanes.envelope + first);
    for (size_t k = 0; k < count; ++k) {
        const RenderSampleInputs& at = in[k];
        drift += (driftTarget - drift) / 64.0f;
        storeLanes(buffers.semitones[k] + first,
                   glide + at.pitchOffset + drift * at.wash * 0.01f + noteEffects.pitchOffset);
        filterEnv *= fenvDecayMul;
        storeLanes(buffers.filterEnv[k] + first, filterEnv);
        storeLanes(rows.bloom[k] + first, F{} + DetuneBloom{}.factor);
        storeLanes(rows.extraSpreadCents[k] + first, F{} + DetuneBloom{}.extraCents);
        storeLanes(rows.velocityGain[k] + first, gain);
        storeLanes(buffers.scale[k] + first, envelope * loadLanes<F>(at.arpGain + first) * noteEffects.volume);
    }
    storeLanes(lanes.drift + first, drift);
    storeLanes(lanes.filterEnv + first, filterEnv);
}

// runSteadyLanes of all eight lanes at once, in the wide build.
ZEMBRIK_WIDE_BUILD void runSteadyRowsWide(SteadyLanes& lanes, float fenvDecayMul, const RenderSampleInputs* in,
                                          size_t count, VoiceRunBuffers& buffers)
{
    runSteadyLanes<Float8>(lanes, fenvDecayMul, in, count, 0, buffers);
}

// runSteadyLanes of the halves of the rows given (four lanes each): both at once in the wide
// build, else one by one.
void runSteadyVoiceControls(SteadyLanes& lanes, float fenvDecayMul, const RenderSampleInputs* in, size_t count,
                            int halves, VoiceRunBuffers& buffers)
{
    if (halves == 3 && useWideBuild()) {
        runSteadyRowsWide(lanes, fenvDecayMul, in, count, buffers);
        return;
    }
    for (int half = 0; half < voiceCount; half += 4) {
        if ((halves & (1 << (half / 4))) != 0)
            runSteadyLanes<Float4>(lanes, fenvDecayMul, in, count, half, buffers);
    }
}

// Whether a voice's glide is over and it does not move: its glide pitch holds all run, and
// its detune does not bloom.
bool glideSettled(const Voice& voice)
{
    const GlideRecord& record = voice.glide;
    return !voice.moving && !(record.startDelay + record.duration > record.clock) && glideProgress(record) >= 1.0;
}

// The control steps of one voice, sample by sample, into its lanes. Gives whether its
// envelope ended.
bool runVoiceSteps(Voice& voice, VoiceRunBuffers& buffers, const NoteRanks& ranks, int v, const RenderCallSetup& call,
                   const RenderSampleInputs* in, size_t count, VoiceControlState& state, const VoiceControlSteps& steps,
                   bool settled)
{
    OscillatorInputRows& rows = buffers.inputs;
    const double secondsPerSample = 1.0 / call.rate;
    const float settledGlide = settled ? glideValue(voice.glide) : 0.0f;
    size_t k = 0;
    bool ended = false;
    while (k < count && !ended) {
        const RenderSampleInputs& at = in[k];
        NoteEffectValues noteEffects;
        if (call.noteEffects.on)
            noteEffects =
                advanceNoteEffects(voice, ranks.rank[v], ranks.count, call.noteEffects, at.notePulse);
        const float glide = settled ? settledGlide : glideValue(voice.glide);
        buffers.semitones[k][v] = stepPitch(state, steps, at, glide, noteEffects.pitchOffset);
        advanceFilterEnvelope(state, steps);
        buffers.filterEnv[k][v] = state.filterEnv;
        const DetuneBloom bloom = settled ? DetuneBloom{} : detuneBloom(voice, at.wash);
        rows.bloom[k][v] = bloom.factor;
        rows.extraSpreadCents[k][v] = bloom.extraCents;
        rows.velocityGain[k][v] = state.gain;

        advanceFadeIn(state, steps);
        ended = advanceEnvelope(state.envelope, steps.envelope);
        advanceGain(state, steps);
        if (std::fabs(glide - state.lastPitch) > kJumpSemitones)
            ++state.jumps;
        state.lastPitch = glide;
        if (!settled && advanceGlide(voice.glide, secondsPerSample))
            voice.moving = false;
        buffers.scale[k][v] = state.smoothedGain * state.gain * at.arpGain[v] * noteEffects.volume;
        ++k;
    }
    rows.length[v] = k;
    return ended;
}

} // namespace

void runVoiceControls(const VoiceRenderPieces& pieces, const RenderCallSetup& call, const RenderSampleInputs* in,
                      size_t count, const int* voices, int voiceTotal)
{
    VoiceRunBuffers& buffers = pieces.buffers;
    DisplayState& display = pieces.display;
    for (int v = 0; v < voiceCount; ++v)
        buffers.inputs.length[v] = 0;
    // The steady voices all at once, then the others one by one.
    SteadyLanes steady;
    int steadyVoices[voiceCount], otherVoices[voiceCount];
    int steadyTotal = 0, otherTotal = 0;
    uint8_t steadySet = 0;
    for (int n = 0; n < voiceTotal; ++n) {
        const int v = voices[n];
        Voice& voice = voiceAt(pieces.voices, v);
        const VoiceControlSteps steps = controlSteps(voice, call);
        VoiceControlState state = loadControlState(voice, display);
        if (!glideSettled(voice) || call.noteEffects.on || state.filterEnvRising || !gainsStandStill(state, steps)) {
            otherVoices[otherTotal++] = v;
            continue;
        }
        steady.drift[v] = state.drift;
        steady.driftTarget[v] = steps.driftTarget;
        steady.glide[v] = glideValue(voice.glide);
        steady.filterEnv[v] = state.filterEnv;
        steady.gain[v] = state.gain;
        steady.envelope[v] = state.smoothedGain * state.gain;
        // The glide pitch holds still: only the first sample may count a jump.
        if (std::fabs(steady.glide[v] - state.lastPitch) > kJumpSemitones)
            ++state.jumps;
        state.lastPitch = steady.glide[v];
        storeControlState(state, voice, display);
        buffers.inputs.length[v] = count;
        steadyVoices[steadyTotal++] = v;
        steadySet |= voiceBit(v);
    }
    if (steadyTotal > 0) {
        runSteadyVoiceControls(steady, call.fenvDecayMul, in, count, halvesOf(steadySet), buffers);
        for (int n = 0; n < steadyTotal; ++n) {
            const int v = steadyVoices[n];
            voiceAt(pieces.voices, v).drift = steady.drift[v];
            voiceAt(pieces.voices, v).filterEnvValue = steady.filterEnv[v];
        }
    }
    bool ended[voiceCount] = {};
    for (int n = 0; n < otherTotal; ++n) {
        const int v = otherVoices[n];
        Voice& voice = voiceAt(pieces.voices, v);
        const VoiceControlSteps steps = controlSteps(voice, call);
        VoiceControlState state = loadControlState(voice, display);
        ended[v] = runVoiceSteps(voice, buffers, pieces.ranks, v, call, in, count, state, steps, glideSettled(voice));
        storeControlState(state, voice, display);
    }
    if (voiceTotal > 0)
        runSharedInputs(buffers.inputs, in, count);
    runFrequencies(buffers, count, voices, voiceTotal);
    for (int n = 0; n < voiceTotal; ++n)
        finishVoiceControls(voiceAt(pieces.voices, voices[n]), display, buffers.inputs, voices[n], call,
                            ended[voices[n]]);
}

} // namespace zembrik::dsp
