#include "voice_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zembrik::dsp {

namespace {

constexpr double kLn1000 = 6.907755; // ln 1000: a multiplier falls by 60 dB over its time
constexpr float kEnvelopeFloor = 1e-4f; // a release ends below this
constexpr float kJumpSemitones = 0.4f;  // a larger step between two samples counts as a jump

float sixtyDbMultiplier(double seconds, double rate)
{
    return static_cast<float>(std::exp(-kLn1000 / std::max(seconds * rate, 1.0)));
}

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
    voice.fadeValue = voice.fadeStart + smootherstep(std::clamp(voice.fadeProgress, 0.0f, 1.0f)) * (1.0f - voice.fadeStart);
}

// Instant rise, 4 ms fall; records the largest one-sample steps for the click check.
void advanceGain(Engine& engine, Voice& voice, const RenderCallSetup& call)
{
    const float x = voice.envValue * (call.arpOn ? 1.0f : voice.fadeValue);
    const float previous = voice.smoothedGain;
    const float next = x >= previous ? x : previous + (x - previous) * call.gainFall;
    voice.smoothedGain = next;
    engine.gainStepPeaks[0] = std::max(engine.gainStepPeaks[0], next - previous);
    engine.gainStepPeaks[1] = std::max(engine.gainStepPeaks[1], previous - next);
    voice.gain += (voice.targetGain - voice.gain) * engine.gainCoef;
    voice.level = next;
}

} // namespace

double pitchToHz(double semitones)
{
    return kReferenceHz * std::exp2((semitones - kReferenceNote) / 12.0);
}

float smootherstep(float x)
{
    return x * x * x * (10.0f - 15.0f * x + 6.0f * x * x);
}

void giveEnvelopeSettings(Voice& voice, const EnvelopeSettings& settings)
{
    const double rate = voice.envRate;
    voice.envAttack = settings.attack;
    voice.envDecay = settings.decay;
    voice.envSustain = settings.sustain;
    voice.envRelease = settings.release;
    voice.envStep = static_cast<float>(1.0 / std::max(0.003 * rate, 1.0));
    voice.decayCoef = sixtyDbMultiplier(settings.decay, rate);
    voice.releaseCoef = sixtyDbMultiplier(settings.release, rate);
    voice.killCoef = sixtyDbMultiplier(0.005, rate);
}

bool advanceEnvelope(Voice& voice)
{
    switch (voice.envStage) {
    case envAttack:
        voice.envValue += voice.envStep;
        if (voice.envValue >= 1.0f) {
            voice.envValue = 1.0f;
            voice.envStage = envDecay;
        }
        return false;
    case envDecay:
        voice.envValue = voice.envSustain + (voice.envValue - voice.envSustain) * voice.decayCoef;
        if (std::fabs(voice.envValue - voice.envSustain) < 1e-5f) {
            voice.envValue = voice.envSustain;
            voice.envStage = envSustain;
        }
        return false;
    case envSustain:
        voice.envValue = voice.envSustain + (voice.envValue - voice.envSustain) * voice.decayCoef;
        return false;
    case envRelease:
        voice.envValue *= voice.fastRelease ? voice.killCoef : voice.releaseCoef;
        if (voice.envValue < kEnvelopeFloor) {
            voice.envValue = 0.0f;
            voice.envStage = envIdle;
            return true;
        }
        return false;
    default:
        return true;
    }
}

float filterDamping(float resonance)
{
    return 1.0f / (0.55f + 11.45f * resonance * resonance);
}

void setVoiceFilter(Voice& voice, float cutoffHz, float damping, double rate)
{
    const float highest = static_cast<float>(0.45 * rate);
    // A NaN cutoff is held at the bottom rather than poisoning the filter states.
    const float cutoff = cutoffHz > 20.0f ? std::min(cutoffHz, highest) : 20.0f;
    voice.cutoff = cutoff;
    const float g = static_cast<float>(std::tan(std::numbers::pi * cutoff / rate));
    voice.filterA1 = 1.0f / (1.0f + g * (g + damping));
    voice.filterA2 = g * voice.filterA1;
    voice.filterA3 = g * voice.filterA2;
}

StereoSample runVoiceFilter(Voice& voice, StereoSample x, int32_t type, float damping)
{
    const float input[2] = {x.left, x.right};
    float output[2];
    for (int c = 0; c < 2; ++c) {
        float& s1 = voice.filterState[c];
        float& s2 = voice.filterState[2 + c];
        const float d = input[c] - s2;
        const float bp = voice.filterA1 * s1 + voice.filterA2 * d;
        const float lp = s2 + voice.filterA2 * s1 + voice.filterA3 * d;
        switch (type) {
        case filterBandPass: output[c] = bp * (damping + 0.5f); break;
        case filterHighPass: output[c] = input[c] - damping * bp - lp; break;
        default: output[c] = lp; break;
        }
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
    }
    return {output[0], output[1]};
}

DetuneBloom detuneBloom(const Voice& voice, float smoothedWash)
{
    const GlideRecord& glide = voice.glide;
    const float q = static_cast<float>(glideProgress(glide));
    if (voice.moving) {
        const float a = glide.attackPart;
        const float h = glide.holdPart;
        if (voice.mode == kMoveEclipse && a > 0.0f) {
            // Widest while the voices meet and hold, then settling back.
            if (q < a)
                return {2.0f + 1.2f * smootherstep(q / a), 0.0f};
            if (q < a + h)
                return {3.2f, 0.0f};
            const float settle = std::clamp((q - a - h) / ((1.0f - a - h) * 0.8f), 0.0f, 1.0f);
            return {1.0f + 2.2f * (1.0f - smootherstep(settle)), 0.0f};
        }
        return {1.0f + 2.2f * (1.0f - smootherstep(std::min(q, 1.0f))), 0.0f};
    }
    if (glide.duration > 0.0 && q < 1.0f) {
        const float s = std::sin(std::numbers::pi_v<float> * q);
        return {1.0f, smoothedWash * s * s};
    }
    return {};
}

StereoSample renderVoice(Engine& engine, int v, const RenderCallSetup& call, const RenderSampleInputs& in)
{
    Voice& voice = engine.voices[v];
    voice.drift += (voice.driftTarget - voice.drift) / 64.0f;

    NoteEffectValues noteEffects;
    if (call.noteEffects.on)
        noteEffects = advanceNoteEffects(voice, engine.noteRank[v], engine.rankCount, call.noteEffects, in.notePulse);
    const float noteVibrato = noteEffects.pitchOffset;
    const float noteVolume = noteEffects.volume;

    const float glidePitch = glideValue(voice.glide);
    const float pitch = glidePitch + in.pitchOffset + voice.drift * in.wash * 0.01f + noteVibrato;
    const double frequency = pitchToHz(pitch);

    const DetuneBloom bloom = detuneBloom(voice, in.wash);
    engine.detuneShown[v] = bloom.factor * call.detune + bloom.extraCents;

    StereoSample filtered;
    StereoSample direct;
    if (call.engineIsSource) {
        VoiceOscillatorInputs oscIn;
        oscIn.frequencyHz = frequency;
        oscIn.bloom = bloom.factor;
        oscIn.extraSpreadCents = bloom.extraCents;
        oscIn.detuneCents = in.detune;
        oscIn.pulse = in.pulse;
        oscIn.sub = in.sub;
        oscIn.noise = in.noise;
        oscIn.velocityGain = voice.gain;
        filtered = renderBuiltinOscillator(voice.builtin, engine.saw, engine.sine, call.builtin, oscIn, engine.rng);

        const WavetableBuses tables = renderWavetableOscillators(
            voice.osc, call.wavetable, {frequency, in.oscRamp, bloom.factor, bloom.extraCents});
        filtered.left += tables.filtered.left;
        filtered.right += tables.filtered.right;
        direct = tables.direct;
    }

    advanceFilterEnvelope(voice, call);

    StereoSample out;
    if (call.engineIsSource) {
        if (in.updateFilter || voice.filterA2 == 0.0f)
            setVoiceFilter(voice, std::exp2(voice.filterEnvValue * 6.0f * in.filterEnv + in.logCutoff), in.damping,
                           call.rate);
        out = runVoiceFilter(voice, filtered, call.filterType, in.damping);
        out.left = direct.left + out.left * in.filterOutputGain;
        out.right = direct.right + out.right * in.filterOutputGain;
    }

    advanceFadeIn(voice, call);
    const bool ended = advanceEnvelope(voice);
    advanceGain(engine, voice, call);

    // The arpeggiator's level; while it plays, the compensation lets a short step reach full level.
    const float arpFactor = call.arpOn ? std::min(engine.arpLevel[v] * engine.arpCompensation, 1.0f)
                                       : engine.arpLevel[v];

    if (std::fabs(glidePitch - voice.lastPitch) > kJumpSemitones)
        ++voice.jumps;
    voice.lastPitch = glidePitch;

    if (advanceGlide(voice.glide, 1.0 / call.rate))
        voice.moving = false;

    const float scale = voice.smoothedGain * voice.gain * arpFactor * noteVolume;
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

} // namespace zembrik::dsp
