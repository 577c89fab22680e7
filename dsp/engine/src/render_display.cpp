/*
 * Turns voice, arpeggiator and smoother state into per-voice display values for the UI. The ring
 * snapshot and the end-of-call meters share the same pitch, level and detune helpers, so both
 * report a voice the same way. displaySnapshot fills a fresh record from its arguments alone.
 * writeMeters also reads the smoothers and the call setup, and it zeroes each voice's strike after
 * copying it, so each strike appears in only one meters write.
 */
#include "render_display.h"

#include "voice_filter.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

float value(const Smoothers& smoothers, SmoothedSetting setting)
{
    return smoothers.smoothed[setting].value;
}

// The shown pitch is the glide's current value plus the shared offset, plus the voice's drift
// scaled by wash in hundredths: wash 50 with drift 2 adds 1.0.
float displayPitch(const Voice& voice, float pitchOffset, float wash)
{
    return glideValue(voice.glide) + pitchOffset + wash * 0.01f * voice.drift;
}

// An inactive voice shows 0. When the engine is not the source, the decaying display gate stands
// in. Otherwise the arpeggiator gain maps 0..1 onto 0.3..1 of the envelope, so arp level 0 with
// voice level 0.8 shows 0.24.
float displayLevel(const DisplayState& display, const Arpeggiator& arp, const Voice& voice, int v, bool engineIsSource)
{
    if (!voice.active)
        return 0.0f;
    if (!engineIsSource)
        return display.gateDecay[v];
    return (0.3f + 0.7f * arp.level[v]) * voice.level;
}

// Detune is reported only for an active voice while the engine is the source; every other case
// shows 0.
float displayDetune(const DisplayState& display, const Voice& voice, int v, bool engineIsSource)
{
    return voice.active && engineIsSource ? display.detuneShown[v] : 0.0f;
}

} // namespace

UiRingRecord displaySnapshot(const DisplayState& display, const Arpeggiator& arp,
                             const std::array<Voice, voiceCount>& voices, bool engineIsSource, float pitchOffset,
                             float wash)
{
    UiRingRecord record{};
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voices[v];
        record.pitch[v] = displayPitch(voice, pitchOffset, wash);
        record.level[v] = displayLevel(display, arp, voice, v, engineIsSource);
        record.detune[v] = displayDetune(display, voice, v, engineIsSource);
        record.gate[v] = display.sounding[v] ? 1.0f : 0.0f;
        record.jumps[v] = voice.jumps;
    }
    return record;
}

void writeMeters(DisplayState& display, const std::array<Voice, voiceCount>& voices, const Arpeggiator& arp,
                 const Smoothers& smoothers, const EngineParams& settings, const RenderCallSetup& call)
{
    EngineMeters& meters = display.meters;
    const bool engineIsSource = settings.engineIsSource != 0;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voices[v];
        meters.pitch[v] = displayPitch(voice, smoothers.pitchOffset, value(smoothers, smoothWash));
        meters.level[v] = displayLevel(display, arp, voice, v, engineIsSource);
        meters.detune[v] = displayDetune(display, voice, v, engineIsSource);
        meters.target[v] = voice.glide.targetPitch;
        meters.cutoff[v] = settings.engineIsSource ? voice.cutoff : 0.0f;
        meters.fmIndex[v] = voice.builtin.fmIndexShown[0];
        meters.fm2Index[v] = voice.builtin.fmIndexShown[1];
        meters.fm2Env[v] = settings.fm2Level * voice.builtin.fmEnv[1];
        meters.strike[v] = display.strike[v];
        // Zeroed right after being copied, so the next meters write reports only strikes that
        // arrive later.
        display.strike[v] = 0.0f;
        meters.jumps[v] = static_cast<int32_t>(voice.jumps);
    }
    meters.pulse = value(smoothers, smoothPulse);
    meters.sub = value(smoothers, smoothSub);
    meters.vowelPosition = call.builtin.vowelPosition;
    meters.vowelValid = call.builtin.vowelValid ? 1 : 0;
    meters.damping = filterDamping(value(smoothers, smoothResonance));
    meters.arpOn = settings.arpOn;
    // Step length in seconds is arpStep over the per-second increment (rate times the per-sample
    // increment). For example, step 1 at rate 48000 with increment 1/24000 gives 0.5 s. The 1e-12
    // floor keeps a zero increment from dividing by zero.
    meters.arpStepSeconds = static_cast<float>(settings.arpStep / std::max(call.rate * settings.arpIncrement, 1e-12));
}

} // namespace zembrik::dsp
