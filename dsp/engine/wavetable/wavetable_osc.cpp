#include "engine/wavetable/wavetable_osc.h"

#include "common/math_constants.h"
#include "engine/math/oscillator_math.h"
#include "common/tuning.h"
#include "engine/wavetable/wavetable_switch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zembrik::dsp {

namespace {

constexpr float kMotionFloor = 5e-4f; // less motion than this leaves the motion phase alone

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

// Sets up one sounding oscillator for the call from its (finite) settings: the frame position
// after motion (reported in the meters), the ramps from the previous call's layout and ratio to
// this call's, the warp, the route and what its cycles are built from.
void startOscillatorCall(Engine& engine, int k, const OscParams& osc, size_t samples, double rate,
                         WavetableOscCall& call)
{
    const float frame = movedFrame(osc, engine.motionPhase[k], samples, rate);
    engine.display.meters.oscFrame[k] = frame;
    engine.display.meters.oscFrameValid[k] = 1;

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

// Another voice whose oscillator k already holds the cycle `voice` needs, or null. Voices
// an octave apart or closer often share a harmonic limit, so after a table install or a
// chord change most of the cycles are copies rather than builds.
const VoiceOscState* twinHolding(const Engine& engine, const Voice& voice, int k, uint64_t generation,
                                 const CycleRecipe& recipe)
{
    for (const Voice& other : engine.voices)
        if (&other != &voice && holdsCycleOf(other.osc[k], generation, recipe))
            return &other.osc[k];
    return nullptr;
}

} // namespace

WavetableCallSetup prepareWavetableOscillators(Engine& engine, size_t samples)
{
    WavetableCallSetup setup;
    setup.rate = engine.internalRate;
    EngineMeters& meters = engine.display.meters;
    std::fill(std::begin(meters.oscFrameValid), std::end(meters.oscFrameValid), uint8_t{0});

    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const bool hasTable = holdsFrames(engine.currentTables[static_cast<size_t>(k)]);
        if (!hasTable) {
            for (Voice& voice : engine.voices)
                if (voice.osc[k].builtGeneration != 0)
                    forgetCycle(voice.osc[k]);
        }
        OscParams osc = finiteOscParams(engine.settings.osc[k]);
        if (takeOscillatorSwitch(engine, k, osc, engine.settings.engineIsSource != 0 && hasTable)) {
            startOscillatorCall(engine, k, osc, samples, setup.rate, setup.osc[k]);
        } else {
            // The next call that plays this oscillator starts its ramps from its own values.
            engine.oscPreviousValid[k] = false;
        }
        recordOscillatorCall(engine, k, setup.osc[k], samples, setup);
    }

    for (Voice& voice : engine.voices)
        if (voice.active)
            setUpVoiceOscillators(engine, voice, setup, samples);
    return setup;
}

void setUpVoiceOscillators(Engine& engine, Voice& voice, const WavetableCallSetup& setup, size_t samples)
{
    // The limit follows the note and the bend, not the drift or the note vibrato.
    const double frequency = pitchToHz(glideValue(voice.glide) + engine.smoothers.pitchOffset);
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        VoiceOscState& state = voice.osc[k];
        // Silent oscillators count too: one switched back on rebuilds for its settings then.
        countSamplesSinceBuild(state, samples);
        const WavetableOscCall& osc = setup.osc[k];
        if (!osc.sounds)
            continue;
        CycleRecipe recipe = osc.recipe;
        recipe.limit = harmonicLimit(frequency, osc.ratio, osc.detuneSemitones, osc.warp, setup.rate / 2.0);
        const TableRef& table = engine.currentTables[static_cast<size_t>(k)];
        if (cycleNeedsRebuild(state, table.generation, recipe))
            rebuildCycle(state, engine.cycleBuilder, table, recipe, static_cast<uint32_t>(k + 1),
                         twinHolding(engine, voice, k, table.generation, recipe));
    }
}

} // namespace zembrik::dsp
