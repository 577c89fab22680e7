/*
 * Renders one block at the internal rate. Per call, renderInternal copies the block settings,
 * applies envelope changes and builds a setup of per-call coefficients. Per sample, it runs the
 * vowel sweep, the chord window and planner, the arpeggiator, the smoothers, pitch modulation and
 * control-rate drift, then sums every active voice, applies stereo width and adds the result into
 * the scratch buffers. UI snapshots go to the ring at a fixed sample interval, and the meters are
 * written once after the last sample.
 */
#include "render.h"

#include "arp.h"
#include "clamps.h"
#include "math_constants.h"
#include "note_effects.h"
#include "one_pole.h"
#include "planner.h"
#include "voice_envelope.h"
#include "voice_filter.h"
#include "voice_render.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zembrik::dsp {

namespace {

constexpr double kWheelVibratoHz = 5.5;
constexpr float kOutputScale = 0.15f;    // keeps eight full voices well below clipping
constexpr float kWalkRangeCents = 1.2f;  // random-walk detune of the saws, at drift scale 1

// Non-finite envelope settings fall back to the shortest time and a zero sustain (a NaN
// clamps to the low end, so that a bad host value cannot poison a smoother).
EnvelopeSettings envelopeSettingsOf(const EngineParams& block)
{
    // With infinity as the upper bound, decay and release only get the 5 ms floor; any longer time
    // passes unchanged.
    constexpr float unbounded = std::numeric_limits<float>::infinity();
    return {0.003f, clampOrLow(block.decay, 0.005f, unbounded), clampOrLow(block.sustain, 0.0f, 1.0f),
            clampOrLow(block.release, 0.005f, unbounded)};
}

void applyEnvelopeSettings(Engine& engine, const EngineParams& block)
{
    const EnvelopeSettings given{0.003f, block.decay, block.sustain, block.release};
    // The stored settings hold the clamped values, so this skips the work only when the raw block
    // values match them.
    if (given == engine.envSettings)
        return;
    engine.envSettings = envelopeSettingsOf(block);
    // Every voice, active or not, gets the new coefficients.
    for (Voice& voice : engine.voices)
        giveEnvelopeSettings(voice, engine.envSettings);
}

// A smoother that jumps to its first target and then follows with the block coefficient.
// A non-finite target is ignored: the value holds.
float smooth(SmoothedValue& smoothed, float target, float coefficient)
{
    // A non-finite first target starts the smoother at 0 instead of at a NaN or infinity.
    if (!std::isfinite(target))
        target = smoothed.initialised ? smoothed.value : 0.0f;
    if (!smoothed.initialised) {
        smoothed.value = target;
        smoothed.initialised = true;
    } else {
        // One-pole step: from 0 toward a target of 1 with a coefficient of 0.01 the value reads
        // 0.01, then 0.0199.
        smoothed.value += (target - smoothed.value) * coefficient;
    }
    return smoothed.value;
}

void smoothBlockSettings(Engine& engine, const EngineParams& block)
{
    // Entry k feeds engine.smoothed[k], and value() reads by SmoothedSetting index, so this order
    // must follow that enum. Only the filter envelope is held to -1..1 here.
    const float targets[smoothedSettingCount] = {
        block.detune, block.pulse,     block.resonance, std::clamp(block.filterEnv, -1.0f, 1.0f), block.sub,
        block.noise,  block.voiceLevel, block.wash,     block.vibrato,                            block.filterVibrato,
    };
    for (int k = 0; k < smoothedSettingCount; ++k)
        smooth(engine.smoothed[k], targets[k], engine.blockCoef);
}

float value(const Engine& engine, SmoothedSetting setting)
{
    return engine.smoothed[setting].value;
}

double advancePhase(double phase, double increment)
{
    phase += increment;
    // Wraps only once, so the increment must stay below 1; 0.95 plus 0.1 gives 0.05.
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// Drift LFO and saw detune walks of every active voice, once per control interval.
void updateControl(Engine& engine, double driftStepSeconds, float walkLow, float walkHigh)
{
    // Each voice gets its own pair of drift frequencies: 0.17 and 0.41 Hz for voice 0, up to 0.485
    // and 0.655 Hz for voice 7. The weights 0.65 and 0.35 keep the target within -1..1.
    for (int v = 0; v < voiceCount; ++v) {
        Voice& voice = engine.voices[v];
        if (!voice.active)
            continue;
        // The drift clock moves by driftStepSeconds on each call, whatever the control interval
        // is.
        voice.driftTime += driftStepSeconds;
        const double f1 = 0.17 + 0.045 * v;
        const double f2 = 0.41 + 0.035 * v;
        voice.driftTarget = static_cast<float>(0.65 * std::sin(kTwoPi * (voice.driftTime * f1 + voice.driftPhase[0])) +
                                               0.35 * std::sin(kTwoPi * (voice.driftTime * f2 + voice.driftPhase[1])));
        advanceSawWalks(voice.builtin, engine.rng, walkLow, walkHigh);
    }
}

// The note volume pulse at a song position; 1 while the volume effect is off.
float notePulseAt(const NoteEffectsSetup& effects, double songPositionBeats)
{
    if (effects.volumeDepth <= 0.0f)
        return 1.0f;
    return notePulse(pulsePhase(songPositionBeats, effects.volumePeriod));
}

float displayPitch(const Engine& engine, const Voice& voice)
{
    // Wash scales the voice's drift by 0.01: with wash 1 and drift 1, the shown pitch sits 0.01
    // above glide plus pitch offset.
    return glideValue(voice.glide) + engine.pitchOffset + value(engine, smoothWash) * 0.01f * voice.drift;
}

float displayLevel(const Engine& engine, int v)
{
    const Voice& voice = engine.voices[v];
    if (!voice.active)
        return 0.0f;
    // When the engine is not the sound source, the gate decay is shown instead of the voice level.
    if (!engine.settings.engineIsSource)
        return engine.gateDecay[v];
    // An arp level of 0 still shows 30% of the voice level; a level of 1 shows all of it.
    return (0.3f + 0.7f * engine.arpLevel[v]) * voice.level;
}

float displayDetune(const Engine& engine, int v)
{
    return engine.voices[v].active && engine.settings.engineIsSource ? engine.detuneShown[v] : 0.0f;
}

UiRingRecord snapshot(const Engine& engine)
{
    UiRingRecord record{};
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        record.pitch[v] = displayPitch(engine, voice);
        record.level[v] = displayLevel(engine, v);
        record.detune[v] = displayDetune(engine, v);
        record.gate[v] = engine.sounding[v] ? 1.0f : 0.0f;
        record.jumps[v] = voice.jumps;
    }
    return record;
}

void writeMeters(Engine& engine, const RenderCallSetup& call)
{
    EngineMeters& meters = engine.meters;
    const EngineParams& settings = engine.settings;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        meters.pitch[v] = displayPitch(engine, voice);
        meters.level[v] = displayLevel(engine, v);
        meters.detune[v] = displayDetune(engine, v);
        meters.target[v] = voice.glide.targetPitch;
        meters.cutoff[v] = settings.engineIsSource ? voice.cutoff : 0.0f;
        meters.fmIndex[v] = voice.builtin.fmIndexShown[0];
        meters.fm2Index[v] = voice.builtin.fmIndexShown[1];
        meters.fm2Env[v] = settings.fm2Level * voice.builtin.fmEnv[1];
        meters.strike[v] = engine.strike[v];
        // Each strike is reported in one set of meters only and then cleared.
        engine.strike[v] = 0.0f;
        meters.jumps[v] = static_cast<int32_t>(voice.jumps);
    }
    meters.pulse = value(engine, smoothPulse);
    meters.sub = value(engine, smoothSub);
    meters.vowelPosition = call.builtin.vowelPosition;
    meters.vowelValid = call.builtin.vowelValid ? 1 : 0;
    meters.damping = filterDamping(value(engine, smoothResonance));
    meters.arpOn = settings.arpOn;
    // Dividing the step in beats by beats per second gives seconds: a step of 0.25 at rate 48000
    // and an increment of 1/24000 (2 beats per second) gives 0.125 s. The 1e-12 floor keeps a zero
    // increment from dividing by zero.
    meters.arpStepSeconds = static_cast<float>(settings.arpStep / std::max(call.rate * settings.arpIncrement, 1e-12));
}

} // namespace

void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring)
{
    // The copy is needed because its arp and song positions advance per sample below, while block
    // stays const.
    engine.settings = block;
    pickUpTables(engine);
    const EngineParams& settings = engine.settings;
    const double rate = engine.internalRate;

    // Call preparation.
    applyEnvelopeSettings(engine, settings);

    // The cutoff glides in log2 Hz, so sweeps move evenly per octave. For example, 1000 Hz becomes
    // about 9.97.
    const float cutoffTarget = std::log2(clampOrLow(settings.tone, 20.0f, 20000.0f));
    const float widthTarget = clampOrLow(settings.width, 0.0f, 2.0f);
    // The first call starts tone and width at their targets rather than gliding from zero.
    if (!engine.toneWidthReady) {
        engine.logCutoff = cutoffTarget;
        engine.width = widthTarget;
        engine.toneWidthReady = true;
    }

    RenderCallSetup call;
    call.rate = rate;
    call.builtin = prepareBuiltinOscillator(settings, rate, engine.oversampling, engine.vowel);
    // A 3 ms ramp: at 48000 Hz that is 144 samples, a step of 1/144. The max keeps very low rates
    // to a single-sample ramp.
    call.fenvStep = static_cast<float>(1.0 / std::max(0.003 * rate, 1.0));
    // The product of the multipliers over the filter envelope decay time is e^-4.6, about 0.01
    // (-40 dB).
    call.fenvDecayMul = static_cast<float>(std::exp(-4.6 / std::max(settings.filterEnvDecay * rate, 1.0)));
    call.gainFall = onePoleCoefficient(0.004, rate);
    call.fadeMin = std::max(settings.attack, 0.001f);
    call.attack = settings.attack;
    call.detune = settings.detune;
    call.filterType = settings.filterType;
    call.arpOn = settings.arpOn != 0;
    call.engineIsSource = settings.engineIsSource != 0;
    const ArpCallSetup arp = prepareArpeggiator(engine, settings, rate);
    call.wavetable = prepareWavetableOscillators(engine, internalSamples);
    call.noteEffects = prepareNoteEffects(settings, rate);
    if (call.noteEffects.on)
        rankNotes(engine);

    const double vibratoIncrement[2] = {kWheelVibratoHz / rate, settings.vibRate / rate};
    const double driftStepSeconds = 64.0 / rate;
    // Saw walks wander within plus or minus 1.2 cents times the drift scale.
    const float walkHigh = kWalkRangeCents * driftScale;

    // Voices whose wavetable oscillators are set up for this call.
    bool oscillatorsSetUp[voiceCount];
    for (int v = 0; v < voiceCount; ++v)
        oscillatorsSetUp[v] = engine.voices[v].active;

    for (size_t i = 0; i < internalSamples; ++i) {
        if (call.builtin.kind == BuiltinOscillator::vowel && stepVowelSweep(engine.vowel, settings.vowel, rate)) {
            call.builtin.vowel = engine.vowel.filter;
            call.builtin.vowelPosition = engine.vowel.position;
        }
        if (stepChordWindow(engine)) {
            // A voice the plan started plays its wavetables from this sample on, not from
            // the next call.
            for (int v = 0; v < voiceCount; ++v) {
                Voice& voice = engine.voices[v];
                if (voice.active && !oscillatorsSetUp[v]) {
                    // The setup covers only the samples left in this call.
                    setUpVoiceOscillators(engine, voice, call.wavetable, internalSamples - i);
                    oscillatorsSetUp[v] = true;
                }
            }
        }
        // The gates read the positions of this sample, before they advance.
        runArpeggiatorSample(engine, arp);
        const float pulse = notePulseAt(call.noteEffects, engine.settings.songPosition);

        // Tone and width use their own one-pole coefficient, separate from the block smoothers.
        engine.logCutoff += engine.toneCoef * (cutoffTarget - engine.logCutoff);
        engine.width += engine.toneCoef * (widthTarget - engine.width);
        // The counter carries over between calls, so the every-fourth-sample filter update keeps
        // its phase across block boundaries.
        ++engine.filterCounter;
        smoothBlockSettings(engine, settings);

        engine.bendValue += (engine.bendTarget - engine.bendValue) * engine.bendCoef;
        engine.wheelValue += (engine.wheelTarget - engine.wheelValue) * engine.wheelCoef;
        for (int k = 0; k < 2; ++k)
            engine.vibratoPhase[k] = advancePhase(engine.vibratoPhase[k], vibratoIncrement[k]);
        const float wheelSine = static_cast<float>(std::sin(kTwoPi * engine.vibratoPhase[0]));
        const float vibratoSine = static_cast<float>(std::sin(kTwoPi * engine.vibratoPhase[1]));
        // Wheel vibrato depth grows with the square of the wheel: a wheel of 0.5 gives a depth of
        // 0.1.
        engine.pitchOffset = engine.bendValue * settings.bendRange +
                             0.4f * engine.wheelValue * engine.wheelValue * wheelSine +
                             value(engine, smoothVibrato) * vibratoSine;

        if (++engine.controlCounter >= engine.controlInterval) {
            engine.controlCounter = 0;
            updateControl(engine, driftStepSeconds, -walkHigh, walkHigh);
        }

        // Positions advance after the arpeggiator and the note pulse have read this sample's
        // values.
        engine.settings.arpPosition += engine.settings.arpIncrement;
        engine.settings.songPosition += engine.settings.beatIncrement;

        RenderSampleInputs in;
        in.pitchOffset = engine.pitchOffset;
        in.detune = value(engine, smoothDetune);
        in.pulse = value(engine, smoothPulse);
        in.filterEnv = value(engine, smoothFilterEnv);
        in.sub = value(engine, smoothSub);
        in.noise = value(engine, smoothNoise);
        in.wash = value(engine, smoothWash);
        // Filter vibrato shares the vibrato sine, so it moves in step with pitch vibrato.
        in.logCutoff = engine.logCutoff + value(engine, smoothFilterVibrato) * vibratoSine;
        const float resonance = value(engine, smoothResonance);
        in.damping = filterDamping(resonance);
        in.filterOutputGain = 1.0f - 0.45f * resonance * resonance;
        in.updateFilter = engine.filterCounter % 4 == 0;
        in.notePulse = pulse;
        // Ramps from 1/N up to exactly 1 on the last sample: with N = 4 it reads 0.25, 0.5, 0.75
        // and 1.
        in.oscRamp = static_cast<float>(static_cast<double>(i + 1) / static_cast<double>(internalSamples));

        float left = 0.0f;
        float right = 0.0f;
        for (int v = 0; v < voiceCount; ++v) {
            if (!engine.voices[v].active)
                continue;
            const StereoSample out = renderVoice(engine, v, call, in);
            left += out.left;
            right += out.right;
        }

        const float width = engine.width;
        // Mid/side scaling: width 0 gives mono and width 2 doubles the side signal. Width 1 is
        // skipped because it changes nothing.
        if (width != 1.0f) {
            const float mid = 0.5f * (left + right);
            const float side = 0.5f * (left - right) * width;
            left = mid + side;
            right = mid - side;
        }
        const float outputGain = kOutputScale * value(engine, smoothVoiceLevel);
        // Adds to the scratch buffers rather than overwriting them.
        engine.scratchLeft[i] += left * outputGain;
        engine.scratchRight[i] += right * outputGain;

        if (++engine.uiCounter >= engine.uiInterval) {
            engine.uiCounter = 0;
            ring.write(snapshot(engine));
            ++engine.uiRecordCount;
        }
    }
    // Meters show the state after the block's last sample.
    writeMeters(engine, call);
}

} // namespace zembrik::dsp
