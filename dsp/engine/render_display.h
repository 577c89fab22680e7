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

// A voice as it is now.
inline ShownVoice shownVoice(const Voice& voice, const DisplayState& display, int v)
{
    return {glideValue(voice.glide), voice.drift, voice.level, display.detuneShown[v], voice.jumps, voice.active};
}

// A voice shown: its sounding pitch, its level (envelope and arpeggiator gain, or the display
// gate when the engine is not the sound source) and its detune.
inline float displayPitch(const ShownVoice& voice, float pitchOffset, float wash)
{
    return voice.glide + pitchOffset + wash * 0.01f * voice.drift;
}

inline float displayLevel(const ShownVoice& voice, float arpLevel, float gateDecay, bool engineIsSource)
{
    if (!voice.active)
        return 0.0f;
    if (!engineIsSource)
        return gateDecay;
    return (0.3f + 0.7f * arpLevel) * voice.level;
}

inline float displayDetune(const ShownVoice& voice, bool engineIsSource)
{
    return voice.active && engineIsSource ? voice.detune : 0.0f;
}

// The voice snapshot of the voices and what they share, as they were at one sample. Inline:
// it runs once per millisecond inside the render loop.
inline UiRingRecord displayRecord(const ShownVoice (&voices)[voiceCount], const ShownShared& shared,
                                  bool engineIsSource)
{
    UiRingRecord record{};
    for (int v = 0; v < voiceCount; ++v) {
        const ShownVoice& voice = voices[v];
        record.pitch[v] = displayPitch(voice, shared.pitchOffset, shared.wash);
        record.level[v] = displayLevel(voice, shared.arpLevel[v], shared.gateDecay[v], engineIsSource);
        record.detune[v] = displayDetune(voice, engineIsSource);
        record.gate[v] = shared.sounding[v] ? 1.0f : 0.0f;
        record.jumps[v] = voice.jumps;
    }
    return record;
}

// The voice snapshot now.
inline UiRingRecord displaySnapshot(const DisplayState& display, const Arpeggiator& arp,
                                    const std::array<Voice, voiceCount>& voices, bool engineIsSource,
                                    float pitchOffset, float wash)
{
    ShownVoice shown[voiceCount];
    ShownShared shared;
    shared.pitchOffset = pitchOffset;
    shared.wash = wash;
    for (int v = 0; v < voiceCount; ++v) {
        shown[v] = shownVoice(voices[static_cast<size_t>(v)], display, v);
        shared.arpLevel[v] = arp.level[v];
        shared.gateDecay[v] = display.gateDecay[v];
        shared.sounding[v] = display.sounding[v];
    }
    return displayRecord(shown, shared, engineIsSource);
}

// Also clears the strikes it reports.
void writeMeters(DisplayState& display, const std::array<Voice, voiceCount>& voices, const Arpeggiator& arp,
                 const Smoothers& smoothers, const EngineParams& settings, const RenderCallSetup& call);

} // namespace zembrik::dsp
