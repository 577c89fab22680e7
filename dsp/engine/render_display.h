// What the renderer shows of the voices: the voice snapshot written into the UI ring once per
// millisecond and the meters written at the end of a render call. A voice is shown at its
// sounding pitch; its level is its envelope with the arpeggiator's gain, or the display gate
// when the engine is not the sound source.
#pragma once

#include "engine/arp/arpeggiator.h"
#include "engine/display_state.h"
#include "engine/smoothers.h"
#include "engine/voice/voice.h"
#include "engine/voice/voice_render.h"

#include <array>

namespace zembrik::dsp {

// A voice shown: its sounding pitch, its level (envelope and arpeggiator gain, or the display
// gate when the engine is not the sound source) and its detune.
inline float displayPitch(const Voice& voice, float pitchOffset, float wash)
{
    return glideValue(voice.glide) + pitchOffset + wash * 0.01f * voice.drift;
}

inline float displayLevel(const DisplayState& display, const Arpeggiator& arp, const Voice& voice, int v,
                          bool engineIsSource)
{
    if (!voice.active)
        return 0.0f;
    if (!engineIsSource)
        return display.gateDecay[v];
    return (0.3f + 0.7f * arp.level[v]) * voice.level;
}

inline float displayDetune(const DisplayState& display, const Voice& voice, int v, bool engineIsSource)
{
    return voice.active && engineIsSource ? display.detuneShown[v] : 0.0f;
}

// Inline: it runs once per millisecond inside the render loop.
inline UiRingRecord displaySnapshot(const DisplayState& display, const Arpeggiator& arp,
                                    const std::array<Voice, voiceCount>& voices, bool engineIsSource,
                                    float pitchOffset, float wash)
{
    UiRingRecord record{};
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voices[static_cast<size_t>(v)];
        record.pitch[v] = displayPitch(voice, pitchOffset, wash);
        record.level[v] = displayLevel(display, arp, voice, v, engineIsSource);
        record.detune[v] = displayDetune(display, voice, v, engineIsSource);
        record.gate[v] = display.sounding[v] ? 1.0f : 0.0f;
        record.jumps[v] = voice.jumps;
    }
    return record;
}

// Also clears the strikes it reports.
void writeMeters(DisplayState& display, const std::array<Voice, voiceCount>& voices, const Arpeggiator& arp,
                 const Smoothers& smoothers, const EngineParams& settings, const RenderCallSetup& call);

} // namespace zembrik::dsp
