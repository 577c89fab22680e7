#include "engine/wavetable/wavetable_switch.h"

#include "common/switch_fade.h"
#include "engine/wavetable/wavetable_warp.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

// Whether the settings ask for another sound than the oscillator played in its last call: on
// or off, or, sounding, another unison count, warp mode or route.
bool asksForASwitch(const Engine& engine, int k, const OscParams& osc, bool sounds)
{
    const OscillatorSwitch& record = engine.wavetableSwitches->oscillator[k];
    if (sounds != record.sounded)
        return true;
    if (!sounds)
        return false;
    return std::clamp(osc.unison, 1, maxUnison) != engine.oscPrevious[k].count ||
           phaseWarpOf(osc.warp, osc.warpAmt).mode != record.warp.mode || (osc.route == 1) != record.direct;
}

// The sound the oscillator played at the end of its last call, held there: its layout and
// ratio as they stood, its warp and route.
WavetableOscCall heldLastSound(const Engine& engine, int k)
{
    const OscillatorSwitch& record = engine.wavetableSwitches->oscillator[k];
    const OscillatorCallValues& last = engine.oscPrevious[k];
    WavetableOscCall call;
    call.sounds = true;
    call.direct = record.direct;
    call.warp = record.warp;
    call.count = last.count;
    call.ratioFrom = last.ratio;
    for (int j = 0; j < maxUnison; ++j) {
        call.centsFrom[j] = last.members[j].cents;
        call.position[j] = last.members[j].position;
        call.leftFrom[j] = last.members[j].left;
        call.rightFrom[j] = last.members[j].right;
    }
    return call;
}

void startSwitch(Engine& engine, int k, bool sounds)
{
    WavetableSwitches& switches = *engine.wavetableSwitches;
    OscillatorSwitch& record = switches.oscillator[k];
    record.done = 0;
    record.length = switchFadeSamples(engine.internalRate);
    record.fadesIn = sounds;
    record.ghost = record.sounded ? heldLastSound(engine, k) : WavetableOscCall{};
    for (size_t v = 0; v < voiceCount; ++v) {
        const Voice& voice = engine.voices[v];
        VoiceOscSwitch& part = switches.voice[v];
        part.fadesIn[k] = voice.active && sounds;
        part.ghostSounds[k] = voice.active && record.ghost.sounds && voice.osc[k].builtGeneration != 0;
        if (part.ghostSounds[k])
            part.ghost[k] = voice.osc[k];
    }
}

void endSwitch(WavetableSwitches& switches, int k)
{
    switches.oscillator[k].length = 0;
    for (VoiceOscSwitch& part : switches.voice)
        part.fadesIn[k] = part.ghostSounds[k] = false;
}

// The switch's settings: on, unison, warp and route.
void takeSettings(OscParams& to, const OscParams& from)
{
    to.on = from.on;
    to.unison = from.unison;
    to.warp = from.warp;
    to.route = from.route;
}

// Renders oscillator k alone, as `call`, from `states` into out.
void renderAlone(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup, int k,
                 const WavetableOscCall& call, const WavetableVoiceInputs* in, size_t count, WavetableBuses* out)
{
    WavetableCallSetup alone;
    alone.rate = setup.rate;
    alone.osc[k] = call;
    renderWavetableOscillatorsRun(states, alone, in, count, out);
}

// Adds `part` into `out`, sample i scaled by the gain of fade sample first + i (rising) or by
// its complement (falling).
void addFaded(WavetableBuses* out, const WavetableBuses* part, size_t count, uint32_t first, uint32_t length,
              bool rising)
{
    for (size_t i = 0; i < count; ++i) {
        const float rise = fadeInGain(first + static_cast<uint32_t>(i), length);
        const float gain = rising ? rise : 1.0f - rise;
        out[i].direct.left += part[i].direct.left * gain;
        out[i].direct.right += part[i].direct.right * gain;
        out[i].filtered.left += part[i].filtered.left * gain;
        out[i].filtered.right += part[i].filtered.right * gain;
    }
}

} // namespace

bool takeOscillatorSwitch(Engine& engine, int k, OscParams& osc, bool playable)
{
    WavetableSwitches& switches = *engine.wavetableSwitches;
    OscillatorSwitch& record = switches.oscillator[k];
    if (!playable) {
        // Without a table (the voices' cycles are gone) or while the engine is silent there is
        // nothing to fade; what comes next starts as after a preparation.
        endSwitch(switches, k);
        record.known = false;
        return false;
    }
    if (record.length > 0 && record.done >= record.length)
        endSwitch(switches, k);
    if (record.length > 0) {
        takeSettings(osc, record.taken);
        return record.fadesIn;
    }
    const bool sounds = osc.on != 0;
    if (record.known && asksForASwitch(engine, k, osc, sounds) && anyVoiceActive(engine.voices))
        startSwitch(engine, k, sounds);
    takeSettings(record.taken, osc);
    return sounds;
}

void recordOscillatorCall(Engine& engine, int k, const WavetableOscCall& call, size_t samples,
                          WavetableCallSetup& setup)
{
    OscillatorSwitch& record = engine.wavetableSwitches->oscillator[k];
    record.known = true;
    record.sounded = call.sounds;
    record.warp = call.warp;
    record.direct = call.direct;
    if (record.length == 0)
        return;
    setup.switches[k] = {true, record.done, record.length, &record.ghost};
    setup.switching = true;
    record.done = static_cast<uint32_t>(std::min<size_t>(record.done + samples, record.length));
}

void clearOscillatorSwitches(WavetableSwitches& switches)
{
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        endSwitch(switches, k);
        switches.oscillator[k].known = false;
    }
}

void renderVoiceWavetables(VoiceOscState (&states)[voiceOscillatorCount], VoiceOscSwitch& voiceSwitch,
                           const WavetableCallSetup& setup, const WavetableVoiceInputs* in, size_t count,
                           WavetableBuses* out)
{
    if (!setup.switching) {
        renderWavetableOscillatorsRun(states, setup, in, count, out);
        return;
    }
    // The oscillators that do not fade in this voice as they are, then each fade.
    WavetableCallSetup steady = setup;
    for (int k = 0; k < voiceOscillatorCount; ++k)
        steady.osc[k].sounds = setup.osc[k].sounds && !(setup.switches[k].running && voiceSwitch.fadesIn[k]);
    renderWavetableOscillatorsRun(states, steady, in, count, out);

    WavetableBuses part[kRunLength];
    for (int k = 0; k < voiceOscillatorCount; ++k) {
        const OscillatorSwitchCall& running = setup.switches[k];
        if (!running.running)
            continue;
        // The fade's progress after the run's first sample.
        const auto at = static_cast<uint32_t>(running.done + setup.runStart + 1);
        if (voiceSwitch.fadesIn[k] && setup.osc[k].sounds) {
            renderAlone(states, setup, k, setup.osc[k], in, count, part);
            addFaded(out, part, count, at, running.length, true);
        }
        if (voiceSwitch.ghostSounds[k]) {
            renderAlone(voiceSwitch.ghost, setup, k, *running.ghost, in, count, part);
            addFaded(out, part, count, at, running.length, false);
        }
    }
}

} // namespace zembrik::dsp
