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

// The arpeggiator's level of voice v; while it plays, the compensation lets a short step reach
// full level.
float arpFactor(const Arpeggiator& arp, int v, bool arpOn)
{
    return arpOn ? std::min(arp.level[v] * arp.compensation, 1.0f) : arp.level[v];
}

// The steps of renderVoice. The first moves the drift, the note effects and the filter
// envelope and gives the voice's pitch; the second sets the filter coefficients when due;
// the third renders the oscillators at the frequency of that pitch; the last filters,
// applies the envelopes and gains and advances the glide. Inlined into the loops over the
// voices.
struct VoicePitch {
    float glide = 0.0f;       // the glide's pitch, semitones
    float semitones = 0.0f;   // the sounding pitch: glide, offsets, drift and note vibrato
    float noteVolume = 1.0f;  // the note effects' volume factor
};

struct VoiceBuses {
    StereoSample filtered;    // into the voice filter
    StereoSample direct;      // past it
};

[[gnu::always_inline]] inline VoicePitch beginVoiceSample(Engine& engine, int v, const RenderCallSetup& call,
                                                          const RenderSampleInputs& in)
{
    Voice& voice = engine.voices[v];
    voice.drift += (voice.driftTarget - voice.drift) / 64.0f;

    NoteEffectValues noteEffects;
    if (call.noteEffects.on)
        noteEffects = advanceNoteEffects(voice, engine.noteRank[v], engine.rankCount, call.noteEffects, in.notePulse);

    VoicePitch pitch;
    pitch.glide = glideValue(voice.glide);
    pitch.semitones = pitch.glide + in.pitchOffset + voice.drift * in.wash * 0.01f + noteEffects.pitchOffset;
    pitch.noteVolume = noteEffects.volume;
    advanceFilterEnvelope(voice, call);
    return pitch;
}

[[gnu::always_inline]] inline void updateVoiceFilter(Engine& engine, int v, const RenderCallSetup& call,
                                                     const RenderSampleInputs& in)
{
    Voice& voice = engine.voices[v];
    if (call.engineIsSource && (in.updateFilter || voice.filterA2 == 0.0f))
        setVoiceFilterAt(voice, engine.filterMemo[v], voice.filterEnvValue * 6.0f * in.filterEnv + in.logCutoff,
                         in.damping, call.rate);
}

[[gnu::always_inline]] inline VoiceBuses renderVoiceOscillators(Engine& engine, int v, const RenderCallSetup& call,
                                                                const RenderSampleInputs& in, double frequency)
{
    Voice& voice = engine.voices[v];
    const DetuneBloom bloom = detuneBloom(voice, in.wash);
    engine.display.detuneShown[v] = bloom.factor * call.detune + bloom.extraCents;
    if (!call.engineIsSource)
        return {};

    VoiceOscillatorInputs oscIn;
    oscIn.frequencyHz = frequency;
    oscIn.bloom = bloom.factor;
    oscIn.extraSpreadCents = bloom.extraCents;
    oscIn.detuneCents = in.detune;
    oscIn.pulse = in.pulse;
    oscIn.sub = in.sub;
    oscIn.noise = in.noise;
    oscIn.velocityGain = voice.gain;
    if (soundsNoise(call.builtin, in.noise))
        oscIn.noiseDraw = drawNoise(engine.rng);
    VoiceBuses buses;
    buses.filtered = renderBuiltinOscillator(voice.builtin, engine.saw, engine.sine, call.builtin, oscIn);

    const WavetableBuses tables = renderWavetableOscillators(
        voice.osc, call.wavetable, {frequency, in.oscRamp, bloom.factor, bloom.extraCents});
    buses.filtered.left += tables.filtered.left;
    buses.filtered.right += tables.filtered.right;
    buses.direct = tables.direct;
    return buses;
}

[[gnu::always_inline]] inline StereoSample finishVoiceSample(Engine& engine, int v, const RenderCallSetup& call,
                                                             const RenderSampleInputs& in, const VoicePitch& pitch,
                                                             const VoiceBuses& buses, double secondsPerSample)
{
    Voice& voice = engine.voices[v];
    StereoSample out;
    if (call.engineIsSource) {
        out = runVoiceFilter(voice, buses.filtered, call.filterType, in.damping);
        out.left = buses.direct.left + out.left * in.filterOutputGain;
        out.right = buses.direct.right + out.right * in.filterOutputGain;
    }

    advanceFadeIn(voice, call);
    const bool ended = advanceEnvelope(voice);
    advanceGain(voice, engine.display, engine.smoothers.gainCoef, call);
    const float arpGain = arpFactor(engine.arp, v, call.arpOn);

    if (std::fabs(pitch.glide - voice.lastPitch) > kJumpSemitones)
        ++voice.jumps;
    voice.lastPitch = pitch.glide;

    if (advanceGlide(voice.glide, secondsPerSample))
        voice.moving = false;

    const float scale = voice.smoothedGain * voice.gain * arpGain * pitch.noteVolume;
    out.left *= scale;
    out.right *= scale;

    if (ended) {
        voice.active = false;
        voice.gate = false;
        voice.level = 0.0f;
        voice.smoothedGain = 0.0f;
    }
    return out;
}

[[gnu::always_inline]] inline StereoSample renderOneVoice(Engine& engine, int v, const RenderCallSetup& call,
                                                          const RenderSampleInputs& in, double secondsPerSample)
{
    const VoicePitch pitch = beginVoiceSample(engine, v, call, in);
    const double frequency = pitchToHz(pitch.semitones);
    updateVoiceFilter(engine, v, call, in);
    const VoiceBuses buses = renderVoiceOscillators(engine, v, call, in, frequency);
    return finishVoiceSample(engine, v, call, in, pitch, buses, secondsPerSample);
}

} // namespace

StereoSample renderVoices(Engine& engine, const RenderCallSetup& call, const RenderSampleInputs& in)
{
    int active[voiceCount];
    int count = 0;
    for (int v = 0; v < voiceCount; ++v)
        if (engine.voices[v].active)
            active[count++] = v;

    const double secondsPerSample = 1.0 / call.rate;
    StereoSample sum{0.0f, 0.0f};
    if (count == 1) {
        // A lone voice has nothing to overlap with.
        const StereoSample out = renderOneVoice(engine, active[0], call, in, secondsPerSample);
        sum.left += out.left;
        sum.right += out.right;
        return sum;
    }

    // Each step over all voices before the next: the voices' pitch-to-frequency and filter
    // coefficient series are independent of each other and overlap in the processor.
    VoicePitch pitch[voiceCount];
    float semitones[voiceCount] = {};
    double frequency[voiceCount];
    for (int k = 0; k < count; ++k) {
        pitch[k] = beginVoiceSample(engine, active[k], call, in);
        semitones[k] = pitch[k].semitones;
    }
    pitchesToHz(semitones, frequency, count);
    for (int k = 0; k < count; ++k)
        updateVoiceFilter(engine, active[k], call, in);

    VoiceBuses buses[voiceCount];
    for (int k = 0; k < count; ++k)
        buses[k] = renderVoiceOscillators(engine, active[k], call, in, frequency[k]);

    for (int k = 0; k < count; ++k) {
        const StereoSample out = finishVoiceSample(engine, active[k], call, in, pitch[k], buses[k], secondsPerSample);
        sum.left += out.left;
        sum.right += out.right;
    }
    return sum;
}

} // namespace zembrik::dsp
