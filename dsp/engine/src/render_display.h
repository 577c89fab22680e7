// What the renderer shows of the voices: the voice snapshot written into the UI ring once per
// millisecond and the meters written at the end of a render call. A voice is shown at its
// sounding pitch; its level is its envelope with the arpeggiator's gain, or the display gate
// when the engine is not the sound source.
#pragma once

#include "arpeggiator.h"
#include "display_state.h"
#include "smoothers.h"
#include "voice.h"
#include "voice_render.h"

#include <array>

namespace zembrik::dsp {

UiRingRecord displaySnapshot(const DisplayState& display, const Arpeggiator& arp,
                             const std::array<Voice, voiceCount>& voices, bool engineIsSource, float pitchOffset,
                             float wash);

// Also clears the strikes it reports.
void writeMeters(DisplayState& display, const std::array<Voice, voiceCount>& voices, const Arpeggiator& arp,
                 const Smoothers& smoothers, const EngineParams& settings, const RenderCallSetup& call);

} // namespace zembrik::dsp
