#include "wavetable_osc.h"

#include "math_constants.h"
#include "oscillator_math.h"
#include "tuning.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zembrik::dsp {

namespace {

constexpr float kMotionFloor = 5e-4f;          // less motion than this leaves the motion phase alone
constexpr float kCrossfadeStep = 1.0f / 256.0f; // a new cycle fades in over 256 samples

bool holdsFrames(const TableRef& table)
{
    return table.table != nullptr && !table.table->frames.empty();
}

// Frame position after motion; advances the motion phase over the call.
float movedFrame(const OscParams& osc, double& motionPhase, size_t samples, double rate)
{
    const double swing = 0.5 * osc.motion * std::sin(kTwoPi * motionPhase);
    const float frame = std::clamp(static_cast<float>(osc.frame + swing), 0.0f, 1.0f);
    if (osc.motion > kMotionFloor)
        motionPhase = wrapPhase(motionPhase + osc.speed * static_cast<double>(samples) / rate);
    return frame;
}

void setRamps(WavetableOscCall& call, const OscillatorCallValues& from, const OscillatorCallValues& to)
{
    call.count = to.count;
    call.ratioFrom = from.ratio;
    call.ratioChange = to.ratio - from.ratio;
    for (int j = 0; j < maxUnison; ++j) {
        const UnisonMember& a = from.members[j];
        const UnisonMember& b = to.members[j];
        call.centsFrom[j] = a.cents;
        call.centsChange[j] = b.cents - a.cents;
        call.position[j] = b.position;
        call.leftFrom[j] = a.left;
        call.leftChange[j] = b.left - a.left;
        call.rightFrom[j] = a.right;
        call.rightChange[j] = b.right - a.right;
    }
}

// The unison members of one oscillator in one sample, summed in stereo. Each step runs over
// all members before the next, so the processor overlaps the members instead of waiting on
// each one's chain of dependent steps.
StereoSample playMembers(VoiceOscState& state, const WavetableOscCall& osc, const WavetableVoiceInputs& in, double rate)
{
    const int count = osc.count;
    const float r = in.ramp;
    const double cyclesPerSample = (osc.ratioFrom + osc.ratioChange * r) * in.frequencyHz / rate;

    float readPhase[maxUnison];
    withWarpMode(osc.warp.mode, [&]<WarpMode Mode>() {
        for (int j = 0; j < count; ++j) {
            const float cents =
                (osc.centsFrom[j] + osc.centsChange[j] * r) * in.bloom + osc.position[j] * in.extraSpreadCents;
            state.unisonPhase[j] = wrapPhase(state.unisonPhase[j] + centFactor(cents) * cyclesPerSample);
            readPhase[j] = warpPhase<Mode>(osc.warp.shape, static_cast<float>(state.unisonPhase[j]));
        }
    });

    float value[maxUnison];
    for (int j = 0; j < count; ++j)
        value[j] = readCycle(state.cycle.data(), readPhase[j]);
    if (state.crossfade < 1.0f) {
        for (int j = 0; j < count; ++j) {
            const float before = readCycle(state.previousCycle.data(), readPhase[j]);
            value[j] = before + (value[j] - before) * state.crossfade;
        }
        state.crossfade = std::min(state.crossfade + kCrossfadeStep, 1.0f);
    }

    StereoSample sum;
    for (int j = 0; j < count; ++j) {
        sum.left += value[j] * (osc.leftFrom[j] + osc.leftChange[j] * r);
        sum.right += value[j] * (osc.rightFrom[j] + osc.rightChange[j] * r);
    }
    return sum;
}

// Sets up one sounding oscillator for the call: the frame position after motion (reported in
// the meters), the ramps from the previous call's layout and ratio to this call's, the warp,
// the route and what its cycles are built from.
void startOscillatorCall(Engine& engine, int k, size_t samples, double rate, WavetableOscCall& call)
{
    const OscParams osc = finiteOscParams(engine.settings.osc[k]);
    const float frame = movedFrame(osc, engine.motionPhase[k], samples, rate);
    engine.meters.oscFrame[k] = frame;
    engine.meters.oscFrameValid[k] = 1;

    const OscillatorCallValues now = oscillatorCallValues(osc);
    if (!engine.oscPreviousValid[k])
        engine.oscPrevious[k] = now; // nothing to ramp from
    setRamps(call, engine.oscPrevious[k], now);
    engine.oscPrevious[k] = now; // the next call ramps from here
    engine.oscPreviousValid[k] = true;

    call.sounds = true;
    call.direct = osc.route == 1;
    call.warp = phaseWarpOf(osc.warp, osc.warpAmt);
    call.recipe = CycleRecipe{frame, osc.morph, osc.morphAmt, 1};
    call.ratio = now.ratio;
    call.detuneSemitones = osc.detune;
}

} // namespace

WavetableCallSetup prepareWavetableOscillators(Engine& engine, size_t samples)
{
    WavetableCallSetup setup;
    setup.rate = engine.internalRate;
    std::fill(std::begin(engine.meters.oscFrameValid), std::end(engine.meters.oscFrameValid), uint8_t{0});

    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const bool hasTable = holdsFrames(engine.currentTables[k]);
        if (!hasTable) {
            for (Voice& voice : engine.voices)
                if (voice.osc[k].builtGeneration != 0)
                    forgetCycle(voice.osc[k]);
        }
        if (engine.settings.engineIsSource != 0 && engine.settings.osc[k].on != 0 && hasTable) {
            startOscillatorCall(engine, k, samples, setup.rate, setup.osc[k]);
        } else {
            // The next call that plays this oscillator starts its ramps from its own values.
            engine.oscPreviousValid[k] = false;
        }
    }

    for (Voice& voice : engine.voices)
        if (voice.active)
            setUpVoiceOscillators(engine, voice, setup, samples);
    return setup;
}

void setUpVoiceOscillators(Engine& engine, Voice& voice, const WavetableCallSetup& setup, size_t samples)
{
    // The limit follows the note and the bend, not the drift or the note vibrato.
    const double frequency = pitchToHz(glideValue(voice.glide) + engine.pitchOffset);
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        VoiceOscState& state = voice.osc[k];
        // Silent oscillators count too: one switched back on rebuilds for its settings then.
        countSamplesSinceBuild(state, samples);
        const WavetableOscCall& osc = setup.osc[k];
        if (!osc.sounds)
            continue;
        CycleRecipe recipe = osc.recipe;
        recipe.limit = harmonicLimit(frequency, osc.ratio, osc.detuneSemitones, osc.warp, setup.rate / 2.0);
        const TableRef& table = engine.currentTables[k];
        if (cycleNeedsRebuild(state, table.generation, recipe))
            rebuildCycle(state, engine.cycleBuilder, table, recipe, static_cast<uint32_t>(k + 1));
    }
}

WavetableBuses renderWavetableOscillators(VoiceOscState (&states)[voiceOscillatorCount],
                                          const WavetableCallSetup& setup,
                                          const WavetableVoiceInputs& in)
{
    WavetableBuses buses;
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const WavetableOscCall& osc = setup.osc[k];
        VoiceOscState& state = states[k];
        if (!osc.sounds || state.builtGeneration == 0)
            continue;
        const StereoSample sum = playMembers(state, osc, in, setup.rate);
        StereoSample& bus = osc.direct ? buses.direct : buses.filtered;
        bus.left += sum.left;
        bus.right += sum.right;
    }
    return buses;
}

} // namespace zembrik::dsp
