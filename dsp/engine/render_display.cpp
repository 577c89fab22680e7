/*
 * Fills the engine's meters at the end of a render call. Each voice's pitch, level and detune come
 * from the same display helpers the per-millisecond snapshot uses, so meters and ring agree. The
 * glide target, cutoff, FM indices, jumps and the strike accumulated in the display state are
 * copied as well, and each strike is cleared once reported. Values shared by all voices come from
 * the smoothers, the call setup and the settings.
 */
#include "engine/render_display.h"

#include "engine/voice/voice_filter.h"

#include <algorithm>

namespace zembrik::dsp {

namespace {

// The smoother's current value, which may still be moving toward its target.
float value(const Smoothers& smoothers, SmoothedSetting setting)
{
    return smoothers.smoothed[setting].value;
}

} // namespace

void writeMeters(DisplayState& display, const std::array<Voice, voiceCount>& voices, const Arpeggiator& arp,
                 const Smoothers& smoothers, const EngineParams& settings, const RenderCallSetup& call)
{
    EngineMeters& meters = display.meters;
    // Read once: the meters written in the loop could be any of these as far as the compiler knows.
    const bool engineIsSource = settings.engineIsSource != 0;
    const float pitchOffset = smoothers.pitchOffset;
    const float wash = value(smoothers, smoothWash);
    const float fm2Level = settings.fm2Level;
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voices[static_cast<size_t>(v)];
        const ShownVoice shown = shownVoice(voice, display, v);
        meters.pitch[v] = displayPitch(shown, pitchOffset, wash);
        meters.level[v] = displayLevel(shown, arp.level[v], display.gateDecay[v], engineIsSource);
        meters.detune[v] = displayDetune(shown, engineIsSource);
        meters.target[v] = voice.glide.targetPitch;
        // The cutoff is only meaningful when the engine makes the sound, so it reads 0 otherwise.
        meters.cutoff[v] = engineIsSource ? voice.cutoff : 0.0f;
        meters.fmIndex[v] = voice.builtin.fmIndexShown[0];
        meters.fm2Index[v] = voice.builtin.fmIndexShown[1];
        meters.fm2Env[v] = fm2Level * voice.builtin.fmEnv[1];
        meters.strike[v] = display.strike[v];
        // Cleared here, so a strike shows in exactly one meters write.
        display.strike[v] = 0.0f;
        meters.jumps[v] = static_cast<int32_t>(voice.jumps);
    }
    meters.pulse = value(smoothers, smoothPulse);
    meters.sub = value(smoothers, smoothSub);
    meters.vowelPosition = call.builtin.vowelPosition;
    meters.vowelValid = call.builtin.vowelValid ? 1 : 0;
    meters.damping = filterDamping(value(smoothers, smoothResonance));
    meters.arpOn = settings.arpOn;
    // The divisor is floored at 1e-12, so a zero or negative rate times increment gives a huge
    // finite time rather than a division by zero; e.g. step 1, rate 48000, increment 0.0001 gives
    // 1 / 4.8 ≈ 0.208 s.
    meters.arpStepSeconds = static_cast<float>(settings.arpStep / std::max(call.rate * settings.arpIncrement, 1e-12));
}

} // namespace zembrik::dsp
