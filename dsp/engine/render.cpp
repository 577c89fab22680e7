#include "engine/render.h"

#include "engine/arp/arp.h"
#include "common/clamps.h"
#include "common/math_constants.h"
#include "engine/planner/note_effects.h"
#include "common/one_pole.h"
#include "engine/planner/planner.h"
#include "engine/render_display.h"
#include "engine/render_smoothers.h"
#include "engine/voice/voice_envelope.h"
#include "engine/voice/voice_filter.h"
#include "engine/voice/voice_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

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

// current: what the voices' envelopes were last given.
void applyEnvelopeSettings(EnvelopeSettings& current, Voices& voices, const EngineParams& block)
{
    const EnvelopeSettings given{0.003f, block.decay, block.sustain, block.release};
    if (given == current)
        return;
    current = envelopeSettingsOf(block);
    for (Voice& voice : voices)
        giveEnvelopeSettings(voice, current);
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

double advancePhase(double phase, double increment)
{
    phase += increment;
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// One sample of the vibrato phases and of the pitch offset they make with the bend; gives the
// sine of the vibrato, which the filter follows too. A sine whose depth is zero adds nothing:
// it is not worked out. Inline, so that the phases stay in registers over a run.
[[gnu::always_inline]] inline float stepPitchOffset(Smoothers& smoothers, const SmootherLanes& lanes,
                                                   const double (&vibratoIncrement)[2], float bendRange)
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
void updateControl(Voices& voices, Rng& rng, double driftStepSeconds, float walkLow, float walkHigh)
{
    for (size_t v = 0; v < voiceCount; ++v) {
        Voice& voice = voices[v];
        if (!voice.active)
            continue;
        voice.driftTime += driftStepSeconds;
        const double f1 = 0.17 + 0.045 * v;
        const double f2 = 0.41 + 0.035 * v;
        voice.driftTarget = static_cast<float>(0.65 * std::sin(kTwoPi * (voice.driftTime * f1 + voice.driftPhase[0])) +
                                               0.35 * std::sin(kTwoPi * (voice.driftTime * f2 + voice.driftPhase[1])));
        advanceSawWalks(voice.builtin, rng, walkLow, walkHigh);
    }
}

// The note volume pulse at a song position; 1 while the volume effect is off.
float notePulseAt(const NoteEffectsSetup& effects, double songPositionBeats)
{
    if (effects.volumeDepth <= 0.0f)
        return 1.0f;
    return notePulse(pulsePhase(songPositionBeats, effects.volumePeriod));
}

// What a render call carries from one run to the next, besides the engine.
struct CallRun {
    RenderCallSetup& call; // its vowel filter follows the sweep
    const ArpCallSetup& arp;
    const PlannerPieces& planner;
    SmootherLanes& lanes;
    size_t internalSamples;
    double vibratoIncrement[2];
    double driftStepSeconds;
    float walkHigh;
    bool oscillatorsSetUp[voiceCount]; // voices whose wavetable oscillators are set up for the call
    // The damping and output gain of the filter follow the smoothed resonance; worked out
    // again only when it moved.
    float resonance = std::numeric_limits<float>::quiet_NaN();
    float damping = 0.0f;
    float filterOutputGain = 0.0f;
};

// What the samples of a run share besides the voices' inputs (RenderSampleInputs).
struct RunShared {
    size_t length = 0;
    bool voicesSound = false;        // a voice is active after the first sample's chord step
    bool snapshotDue = false;        // a voice snapshot follows the last sample
    size_t shownAfter = kRunLength;  // a voice snapshot follows this sample inside the run (kRunLength: none)
    ShownShared shown;               // what that snapshot shows all voices with
    uint8_t arpPlaying[kRunLength];  // the voices the arpeggiator lets sound
    float width[kRunLength];
    float outputGain[kRunLength];

    bool snapshotInside() const { return shownAfter + 1 < length; }
};

// The run that starts at sample start, sample by sample: the chord window, the arpeggiator,
// the control steps and the positions, and of what the voices share in each sample (into
// in[], only while a voice sounds) the note pulse and the arpeggiator gains. The run ends
// before a sample that changes the voices from outside (a chord plan, an arpeggiator step,
// the control step of drift and walks, an update of the vowel filter), which thus come only at
// a run's first sample, and after a sample that a voice snapshot follows. While voices sound
// through the wavetable oscillators, whose set-up for every run of every voice costs more than
// the control steps that a snapshot inside a run works out apart, it goes on past the first
// such sample, keeping what the voices share there, and ends after a second one.
// The smoothers step apart (smoothRun): here only the set-up of a voice that a plan starts,
// at the run's first sample, reads them, the pitch offset as the sample before left it.
RunShared sequenceRun(Engine& engine, CallRun& state, size_t start, RenderSampleInputs* in)
{
    RenderCallSetup& call = state.call;
    const bool wavetablesSound = anyWavetableSounds(call.wavetable); // then snapshots may fall inside the run
    const bool vowelMode = call.builtin.kind == BuiltinOscillator::vowel;
    const ArpCallSetup& arp = state.arp;
    // Off with every level at 1, the arpeggiator lets every voice sound and its samples change
    // nothing: the gains stay what they are over the run.
    const bool arpAtRest = !arp.on && engine.arp.levelsAtOne;
    float restGain[voiceCount];
    for (int v = 0; v < voiceCount; ++v)
        restGain[v] = arpVoiceGain(engine.arp, v, call.arpOn);
    RunShared run;
    size_t& n = run.length;
    while (start + n < state.internalSamples && n < kRunLength) {
        const size_t i = start + n;
        const ArpGridPoint point = arp.on ? arpPointNow(engine.settings) : ArpGridPoint{};
        const bool event = engine.chord.countdown == 0 || (arp.on && point.step != engine.arp.stepIndex) ||
                           engine.controlCounter + 1 >= engine.controlInterval ||
                           (vowelMode && engine.vowel.untilUpdate == 0);
        if (n > 0 && event)
            break;
        if (vowelMode && stepVowelSweep(engine.vowel, engine.settings.vowel, call.rate)) {
            call.builtin.vowel = engine.vowel.filter;
            call.builtin.vowelPosition = engine.vowel.position;
        }
        if (stepChordWindow(state.planner)) {
            // A voice the plan started plays its wavetables from this sample on, not from
            // the next call.
            for (size_t v = 0; v < voiceCount; ++v) {
                Voice& voice = engine.voices[v];
                if (voice.active && !state.oscillatorsSetUp[v]) {
                    setUpVoiceOscillators(engine, voice, call.wavetable, state.internalSamples - i);
                    state.oscillatorsSetUp[v] = true;
                }
            }
        }
        if (n == 0)
            run.voicesSound = anyVoiceActive(engine.voices);
        // The gates read the positions of this sample, before they advance.
        run.arpPlaying[n] =
            arpAtRest ? allVoices : runArpeggiatorLevels(engine.arp, engine.voices, engine.rng, arp, point);
        if (run.voicesSound) {
            RenderSampleInputs& at = in[n];
            at.notePulse = notePulseAt(call.noteEffects, engine.settings.songPosition);
            if (arpAtRest) {
                std::copy(std::begin(restGain), std::end(restGain), at.arpGain);
            } else {
                for (int v = 0; v < voiceCount; ++v)
                    at.arpGain[v] = arpVoiceGain(engine.arp, v, call.arpOn);
            }
        }

        if (++engine.controlCounter >= engine.controlInterval) {
            engine.controlCounter = 0;
            updateControl(engine.voices, engine.rng, state.driftStepSeconds, -state.walkHigh, state.walkHigh);
        }

        engine.settings.arpPosition += engine.settings.arpIncrement;
        engine.settings.songPosition += engine.settings.beatIncrement;

        ++n;
        if (++engine.display.uiCounter >= engine.display.uiInterval) {
            engine.display.uiCounter = 0;
            if (wavetablesSound && run.voicesSound && run.shownAfter == kRunLength) {
                run.shownAfter = n - 1;
                std::copy(std::begin(engine.arp.level), std::end(engine.arp.level), run.shown.arpLevel);
            } else {
                run.snapshotDue = true;
            }
        }
        if (run.snapshotDue)
            break;
    }
    return run;
}

// What a sample's inputs take from the smoothed lanes but for the pitch offset and the filter
// vibrato; damping and filterOutputGain follow the lanes' resonance.
void putLaneInputs(RenderSampleInputs& at, const SmootherLanes& lanes, float damping, float filterOutputGain)
{
    at.detune = lanes[smoothDetune];
    at.pulse = lanes[smoothPulse];
    at.filterEnv = lanes[smoothFilterEnv];
    at.sub = lanes[smoothSub];
    at.noise = lanes[smoothNoise];
    at.wash = lanes[smoothWash];
    at.logCutoff = lanes[laneLogCutoff];
    at.damping = damping;
    at.filterOutputGain = filterOutputGain;
}

// The fields of a sample's inputs before the note pulse: those the smoothers give. The ones
// after it are sequenceRun's.
constexpr size_t kSmoothedInputBytes = offsetof(RenderSampleInputs, notePulse);
static_assert(std::is_trivially_copyable_v<RenderSampleInputs>);

// The smoothers over the run's samples, and the rest of what the voices share in each sample
// (only while a voice sounds); also what a snapshot inside the run shows of them. Worked out
// in a loop of its own, which calls nothing, so that the smoothers stay in registers. Settled
// lanes take no step: what they give is then the same in every sample, worked out once.
template <bool settled>
void smoothRunWith(Engine& engine, CallRun& state, RunShared& run, size_t start, RenderSampleInputs* in)
{
    const bool wavetablesSound = anyWavetableSounds(state.call.wavetable);
    const float bendRange = engine.settings.bendRange;
    // Copies, which the stores into in[] cannot alias.
    Smoothers smoothers = engine.smoothers;
    SmootherLanes lanes = state.lanes;
    float resonance = state.resonance;
    float damping = state.damping;
    float filterOutputGain = state.filterOutputGain;
    const auto followResonance = [&] {
        if (lanes[smoothResonance] != resonance) {
            resonance = lanes[smoothResonance];
            damping = filterDamping(resonance);
            filterOutputGain = 1.0f - 0.45f * resonance * resonance;
        }
    };
    RenderSampleInputs steady;
    if (settled && run.voicesSound) {
        followResonance();
        putLaneInputs(steady, lanes, damping, filterOutputGain);
    }
    for (size_t k = 0; k < run.length; ++k) {
        ++smoothers.filterCounter;
        if constexpr (!settled)
            lanes.step();
        const float vibratoSine = stepPitchOffset(smoothers, lanes, state.vibratoIncrement, bendRange);
        if (k == run.shownAfter) {
            run.shown.pitchOffset = smoothers.pitchOffset;
            run.shown.wash = lanes[smoothWash];
        }
        if (!run.voicesSound)
            continue;
        RenderSampleInputs& at = in[k];
        if constexpr (settled) {
            std::memcpy(static_cast<void*>(&at), &steady, kSmoothedInputBytes);
        } else {
            followResonance();
            putLaneInputs(at, lanes, damping, filterOutputGain);
        }
        at.pitchOffset = smoothers.pitchOffset;
        at.logCutoff = lanes[laneLogCutoff] + lanes[smoothFilterVibrato] * vibratoSine;
        at.updateFilter = smoothers.filterCounter % 4 == 0;
        if (wavetablesSound) // only the wavetable oscillators read it
            at.oscRamp =
                static_cast<float>(static_cast<double>(start + k + 1) / static_cast<double>(state.internalSamples));
        run.width[k] = lanes[laneWidth];
        run.outputGain[k] = kOutputScale * lanes[smoothVoiceLevel];
    }
    engine.smoothers = smoothers;
    state.lanes = lanes;
    state.resonance = resonance;
    state.damping = damping;
    state.filterOutputGain = filterOutputGain;
}

void smoothRun(Engine& engine, CallRun& state, RunShared& run, size_t start, RenderSampleInputs* in)
{
    if (state.lanes.settled)
        smoothRunWith<true>(engine, state, run, start, in);
    else
        smoothRunWith<false>(engine, state, run, start, in);
}

// The run that starts at sample start (sequenceRun), with its smoothers (smoothRun).
RunShared gatherRun(Engine& engine, CallRun& state, size_t start, RenderSampleInputs* in)
{
    RunShared run = sequenceRun(engine, state, start, in);
    smoothRun(engine, state, run, start, in);
    // A snapshot after the last sample is taken after the run, from the voices as they are.
    if (run.shownAfter + 1 == run.length) {
        run.shownAfter = kRunLength;
        run.snapshotDue = true;
    }
    return run;
}

// The voices' sum of a run, widened and scaled, into the output stage's buffers from sample
// start; and the display gates of the run's samples, those of a snapshot inside the run kept
// for it. keyed: the voices active and gated when the voices began the run; activeBefore:
// those active before each sample.
void mixRun(DisplayState& display, OutputStage& output, const CallRun& state, RunShared& run, size_t start,
            const float* left, const float* right, const uint8_t* activeBefore, uint8_t keyed)
{
    uint8_t sounding[kRunLength];
    for (size_t k = 0; k < run.length; ++k)
        sounding[k] = keyed & activeBefore[k] & run.arpPlaying[k];
    if (run.snapshotInside()) {
        const size_t split = run.shownAfter + 1;
        updateDisplayGates(display, sounding, split, state.arp.gateDecayMul);
        std::copy(std::begin(display.gateDecay), std::end(display.gateDecay), run.shown.gateDecay);
        std::copy(std::begin(display.sounding), std::end(display.sounding), run.shown.sounding);
        updateDisplayGates(display, sounding + split, run.length - split, state.arp.gateDecayMul);
    } else {
        updateDisplayGates(display, sounding, run.length, state.arp.gateDecayMul);
    }
    float* outLeft = output.scratchLeft.data() + start;
    float* outRight = output.scratchRight.data() + start;
    for (size_t k = 0; k < run.length; ++k) {
        // Without a voice nothing is added to the buffers.
        if (activeBefore[k] == 0)
            continue;
        float l = left[k];
        float r = right[k];
        if (run.width[k] != 1.0f) {
            const float mid = 0.5f * (l + r);
            const float side = 0.5f * (l - r) * run.width[k];
            l = mid + side;
            r = mid - side;
        }
        outLeft[k] += l * run.outputGain[k];
        outRight[k] += r * run.outputGain[k];
    }
}

} // namespace

void renderInternal(Engine& engine, const EngineParams& block, size_t internalSamples, float driftScale,
                    const UiRingWriter& ring, size_t first)
{
    engine.settings = block;
    pickUpTables(engine);
    const EngineParams& settings = engine.settings;
    Smoothers& smoothers = engine.smoothers;
    const double rate = engine.internalRate;

    // Call preparation.
    applyEnvelopeSettings(engine.envSettings, engine.voices, settings);

    const float cutoffTarget = std::log2(clampOrLow(settings.tone, 20.0f, 20000.0f));
    const float widthTarget = clampOrLow(settings.width, 0.0f, 2.0f);
    if (!smoothers.toneWidthReady) {
        smoothers.logCutoff = cutoffTarget;
        smoothers.width = widthTarget;
        smoothers.toneWidthReady = true;
    }

    const ArpCallSetup arp = prepareArpeggiator(engine.arp, settings, rate);
    // Built in place: the oscillators' set-ups are large.
    RenderCallSetup call{
        .rate = rate,
        .builtin = prepareBuiltinOscillator(settings, rate, engine.oversampling, engine.vowel),
        .wavetable = prepareWavetableOscillators(engine, internalSamples),
        .fenvStep = static_cast<float>(1.0 / std::max(0.003 * rate, 1.0)),
        .fenvDecayMul = static_cast<float>(std::exp(-4.6 / std::max(settings.filterEnvDecay * rate, 1.0))),
        .gainFall = onePoleCoefficient(0.004, rate),
        .gainCoef = smoothers.gainCoef,
        .fadeMin = std::max(settings.attack, 0.001f),
        .attack = settings.attack,
        .detune = settings.detune,
        .filterType = settings.filterType,
        .noteEffects = prepareNoteEffects(settings, rate),
        .arpOn = settings.arpOn != 0,
        .engineIsSource = settings.engineIsSource != 0,
    };
    if (call.noteEffects.on)
        rankNotes(engine.ranks, engine.voices);

    if (internalSamples == 0) {
        writeMeters(engine.display, engine.voices, engine.arp, smoothers, settings, call);
        return;
    }
    float targets[smoothedSettingCount];
    blockTargets(settings, targets);
    SmootherLanes lanes = loadSmoothers(smoothers, targets, cutoffTarget, widthTarget);
    const PlannerPieces planner = plannerPieces(engine);
    const VoiceRenderPieces voices = voiceRenderPieces(engine);
    CallRun state{call, arp, planner, lanes, internalSamples, {kWheelVibratoHz / rate, settings.vibRate / rate},
                  64.0 / rate, kWalkRangeCents * driftScale, {}};
    for (size_t v = 0; v < voiceCount; ++v)
        state.oscillatorsSetUp[v] = engine.voices[v].active;

    // The call goes in runs of samples (gatherRun). In each, the voices render the whole run,
    // each voice before the next (renderVoiceRun); then their sum goes to the buffers and the
    // display gates follow (mixRun), and the voice snapshots that fall in the run: one inside
    // it, from the voices and gates as they were at its sample, and one after its last sample.
    RenderSampleInputs* in = engine.voiceRun->shared;
    ShownVoice shown[voiceCount]; // the voices at a snapshot inside a run
    size_t start = 0;
    while (start < internalSamples) {
        RunShared run = gatherRun(engine, state, start, in);
        const uint8_t keyed = keyedVoices(engine.voices);
        float left[kRunLength], right[kRunLength];
        uint8_t activeBefore[kRunLength];
        if (run.voicesSound) {
            std::fill(left, left + run.length, 0.0f);
            std::fill(right, right + run.length, 0.0f);
            call.wavetable.runStart = start;
            renderVoiceRun(voices, call, in, run.length, left, right, activeBefore, run.shownAfter, shown);
        } else {
            std::fill(activeBefore, activeBefore + run.length, uint8_t{0});
        }
        mixRun(engine.display, engine.output, state, run, first + start, left, right, activeBefore, keyed);
        if (run.snapshotInside()) {
            ring.write(displayRecord(shown, run.shown, call.engineIsSource));
            ++engine.display.uiRecordCount;
        }
        if (run.snapshotDue) {
            ring.write(displaySnapshot(engine.display, engine.arp, engine.voices, call.engineIsSource,
                                       smoothers.pitchOffset, lanes[smoothWash]));
            ++engine.display.uiRecordCount;
        }
        start += run.length;
    }
    storeSmoothers(smoothers, lanes);
    writeMeters(engine.display, engine.voices, engine.arp, smoothers, settings, call);
}

} // namespace zembrik::dsp
