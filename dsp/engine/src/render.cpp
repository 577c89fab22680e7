#include "render.h"

#include "arp.h"
#include "clamps.h"
#include "math_constants.h"
#include "note_effects.h"
#include "one_pole.h"
#include "planner.h"
#include "render_display.h"
#include "render_smoothers.h"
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
    constexpr float unbounded = std::numeric_limits<float>::infinity();
    return {0.003f, clampOrLow(block.decay, 0.005f, unbounded), clampOrLow(block.sustain, 0.0f, 1.0f),
            clampOrLow(block.release, 0.005f, unbounded)};
}

void applyEnvelopeSettings(Engine& engine, const EngineParams& block)
{
    const EnvelopeSettings given{0.003f, block.decay, block.sustain, block.release};
    if (given == engine.envSettings)
        return;
    engine.envSettings = envelopeSettingsOf(block);
    for (Voice& voice : engine.voices)
        giveEnvelopeSettings(voice, engine.envSettings);
}

// The block settings the renderer smooths, in the order of SmoothedSetting.
void blockTargets(const EngineParams& block, float (&targets)[smoothedSettingCount])
{
    const float values[smoothedSettingCount] = {
        block.detune, block.pulse,     block.resonance, std::clamp(block.filterEnv, -1.0f, 1.0f), block.sub,
        block.noise,  block.voiceLevel, block.wash,     block.vibrato,                            block.filterVibrato,
    };
    std::copy(std::begin(values), std::end(values), targets);
}

bool anyVoiceActive(const Engine& engine)
{
    for (const Voice& voice : engine.voices)
        if (voice.active)
            return true;
    return false;
}

double advancePhase(double phase, double increment)
{
    phase += increment;
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// One sample of the vibrato phases and of the pitch offset they make with the bend; gives the
// sine of the vibrato, which the filter follows too. A sine whose depth is zero adds nothing:
// it is not worked out.
float stepPitchOffset(Smoothers& smoothers, const SmootherLanes& lanes, const double (&vibratoIncrement)[2],
                      float bendRange)
{
    for (int k = 0; k < 2; ++k)
        smoothers.vibratoPhase[k] = advancePhase(smoothers.vibratoPhase[k], vibratoIncrement[k]);
    const float wheel = lanes[laneWheel];
    const float wheelDepth = 0.4f * wheel * wheel;
    const float vibrato = lanes[smoothVibrato];
    const float filterVibrato = lanes[smoothFilterVibrato];
    const bool vibratoHeard = vibrato != 0.0f || filterVibrato != 0.0f;
    const float wheelSine =
        wheelDepth != 0.0f ? static_cast<float>(std::sin(kTwoPi * smoothers.vibratoPhase[0])) : 0.0f;
    const float vibratoSine = vibratoHeard ? static_cast<float>(std::sin(kTwoPi * smoothers.vibratoPhase[1])) : 0.0f;
    smoothers.pitchOffset = lanes[laneBend] * bendRange + wheelDepth * wheelSine + vibrato * vibratoSine;
    return vibratoSine;
}

// Drift LFO and saw detune walks of every active voice, once per control interval.
void updateControl(Engine& engine, double driftStepSeconds, float walkLow, float walkHigh)
{
    for (int v = 0; v < voiceCount; ++v) {
        Voice& voice = engine.voices[v];
        if (!voice.active)
            continue;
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

} // namespace

void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring)
{
    engine.settings = block;
    pickUpTables(engine);
    const EngineParams& settings = engine.settings;
    Smoothers& smoothers = engine.smoothers;
    const double rate = engine.internalRate;

    // Call preparation.
    applyEnvelopeSettings(engine, settings);

    const float cutoffTarget = std::log2(clampOrLow(settings.tone, 20.0f, 20000.0f));
    const float widthTarget = clampOrLow(settings.width, 0.0f, 2.0f);
    if (!smoothers.toneWidthReady) {
        smoothers.logCutoff = cutoffTarget;
        smoothers.width = widthTarget;
        smoothers.toneWidthReady = true;
    }

    RenderCallSetup call;
    call.rate = rate;
    call.builtin = prepareBuiltinOscillator(settings, rate, engine.oversampling, internalSamples, engine.vowelSweepPhase);
    call.fenvStep = static_cast<float>(1.0 / std::max(0.003 * rate, 1.0));
    call.fenvDecayMul = static_cast<float>(std::exp(-4.6 / std::max(settings.filterEnvDecay * rate, 1.0)));
    call.gainFall = onePoleCoefficient(0.004, rate);
    call.fadeMin = std::max(settings.attack, 0.001f);
    call.attack = settings.attack;
    call.detune = settings.detune;
    call.filterType = settings.filterType;
    call.arpOn = settings.arpOn != 0;
    call.engineIsSource = settings.engineIsSource != 0;
    const ArpCallSetup arp = prepareArpeggiator(engine.arp, settings, rate);
    call.wavetable = prepareWavetableOscillators(engine, internalSamples);
    call.noteEffects = prepareNoteEffects(settings, rate);
    if (call.noteEffects.on)
        rankNotes(engine);

    const double vibratoIncrement[2] = {kWheelVibratoHz / rate, settings.vibRate / rate};
    const double driftStepSeconds = 64.0 / rate;
    const float walkHigh = kWalkRangeCents * driftScale;

    // Voices whose wavetable oscillators are set up for this call.
    bool oscillatorsSetUp[voiceCount];
    for (int v = 0; v < voiceCount; ++v)
        oscillatorsSetUp[v] = engine.voices[v].active;

    if (internalSamples == 0) {
        writeMeters(engine.display, engine.voices, engine.arp, smoothers, settings, call);
        return;
    }
    float targets[smoothedSettingCount];
    blockTargets(settings, targets);
    SmootherLanes lanes = loadSmoothers(smoothers, targets, cutoffTarget, widthTarget);
    // The damping and output gain of the filter follow the smoothed resonance; worked out
    // again only when it moved.
    float resonance = std::numeric_limits<float>::quiet_NaN();
    float damping = 0.0f;
    float filterOutputGain = 0.0f;
    DisplayState& display = engine.display;

    // The call goes in runs of samples. A run first works out, sample by sample, what the
    // voices share (the chord window, the arpeggiator, the smoothers); then the voices render
    // the whole run, each voice before the next; then their sum goes to the buffers and the
    // display gates follow. Whatever changes the voices from outside (a chord plan, an
    // arpeggiator step, the control step of drift and walks) happens only at a run's first
    // sample, and a voice snapshot only after its last, so that each sees the voices as they
    // are at that sample.
    RenderSampleInputs* in = engine.voiceRun->shared;
    uint8_t arpPlaying[kRunLength];   // the voices the arpeggiator lets sound, per sample
    uint8_t activeBefore[kRunLength]; // the voices active before each sample
    float width[kRunLength], outputGain[kRunLength];
    float runLeft[kRunLength], runRight[kRunLength];
    size_t start = 0;
    while (start < internalSamples) {
        size_t n = 0;
        bool snapshotDue = false;
        bool voicesSound = false; // a voice is active after the run's first sample's chord step
        while (start + n < internalSamples && n < kRunLength) {
            const size_t i = start + n;
            const ArpGridPoint point = arp.on ? arpPointNow(engine.settings) : ArpGridPoint{};
            const bool event = engine.chord.countdown == 0 || (arp.on && point.step != engine.arp.stepIndex) ||
                               engine.controlCounter + 1 >= engine.controlInterval;
            if (n > 0 && event)
                break;
            if (stepChordWindow(engine)) {
                // A voice the plan started plays its wavetables from this sample on, not from
                // the next call.
                for (int v = 0; v < voiceCount; ++v) {
                    Voice& voice = engine.voices[v];
                    if (voice.active && !oscillatorsSetUp[v]) {
                        setUpVoiceOscillators(engine, voice, call.wavetable, internalSamples - i);
                        oscillatorsSetUp[v] = true;
                    }
                }
            }
            if (n == 0)
                voicesSound = anyVoiceActive(engine);
            // The gates read the positions of this sample, before they advance.
            arpPlaying[n] = runArpeggiatorLevels(engine, arp, point);
            RenderSampleInputs& at = in[n];
            if (voicesSound)
                at.notePulse = notePulseAt(call.noteEffects, engine.settings.songPosition);

            ++smoothers.filterCounter;
            lanes.step();
            const float vibratoSine = stepPitchOffset(smoothers, lanes, vibratoIncrement, settings.bendRange);

            if (++engine.controlCounter >= engine.controlInterval) {
                engine.controlCounter = 0;
                updateControl(engine, driftStepSeconds, -walkHigh, walkHigh);
            }

            engine.settings.arpPosition += engine.settings.arpIncrement;
            engine.settings.songPosition += engine.settings.beatIncrement;

            ++n;
            if (++display.uiCounter >= display.uiInterval) {
                display.uiCounter = 0;
                snapshotDue = true;
            }
            if (!voicesSound) {
                if (snapshotDue)
                    break;
                continue;
            }
            if (lanes[smoothResonance] != resonance) {
                resonance = lanes[smoothResonance];
                damping = filterDamping(resonance);
                filterOutputGain = 1.0f - 0.45f * resonance * resonance;
            }
            at.pitchOffset = smoothers.pitchOffset;
            at.detune = lanes[smoothDetune];
            at.pulse = lanes[smoothPulse];
            at.filterEnv = lanes[smoothFilterEnv];
            at.sub = lanes[smoothSub];
            at.noise = lanes[smoothNoise];
            at.wash = lanes[smoothWash];
            at.logCutoff = lanes[laneLogCutoff] + lanes[smoothFilterVibrato] * vibratoSine;
            at.damping = damping;
            at.filterOutputGain = filterOutputGain;
            at.updateFilter = smoothers.filterCounter % 4 == 0;
            at.oscRamp = static_cast<float>(static_cast<double>(i + 1) / static_cast<double>(internalSamples));
            for (int v = 0; v < voiceCount; ++v)
                at.arpGain[v] = arpVoiceGain(engine.arp, v, call.arpOn);
            width[n - 1] = lanes[laneWidth];
            outputGain[n - 1] = kOutputScale * lanes[smoothVoiceLevel];
            if (snapshotDue)
                break;
        }

        const uint8_t keyed = keyedVoices(engine.voices);
        if (voicesSound) {
            std::fill(runLeft, runLeft + n, 0.0f);
            std::fill(runRight, runRight + n, 0.0f);
            renderVoiceRun(engine, call, in, n, runLeft, runRight, activeBefore);
        } else {
            std::fill(activeBefore, activeBefore + n, uint8_t{0});
        }

        uint8_t sounding[kRunLength];
        for (size_t k = 0; k < n; ++k)
            sounding[k] = keyed & activeBefore[k] & arpPlaying[k];
        updateDisplayGates(display, sounding, n, arp.gateDecayMul);
        for (size_t k = 0; k < n; ++k) {
            // Without a voice nothing is added to the buffers.
            if (activeBefore[k] == 0)
                continue;
            float left = runLeft[k];
            float right = runRight[k];
            if (width[k] != 1.0f) {
                const float mid = 0.5f * (left + right);
                const float side = 0.5f * (left - right) * width[k];
                left = mid + side;
                right = mid - side;
            }
            engine.output.scratchLeft[start + k] += left * outputGain[k];
            engine.output.scratchRight[start + k] += right * outputGain[k];
        }
        if (snapshotDue) {
            ring.write(displaySnapshot(display, engine.arp, engine.voices, call.engineIsSource, smoothers.pitchOffset,
                                       lanes[smoothWash]));
            ++display.uiRecordCount;
        }
        start += n;
    }
    storeSmoothers(smoothers, lanes);
    writeMeters(engine.display, engine.voices, engine.arp, smoothers, settings, call);
}

} // namespace zembrik::dsp
