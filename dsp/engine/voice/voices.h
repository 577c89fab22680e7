// The engine's eight voices side by side. The planner, the arpeggiator and the flat interface
// number them with an int, 0 .. voiceCount - 1.
#pragma once

#include "engine/voice/voice.h"
#include "engine/voice_count.h"

#include <array>
#include <cstddef>

namespace zembrik::dsp {

using Voices = std::array<Voice, voiceCount>;

inline Voice& voiceAt(Voices& voices, int v) { return voices[static_cast<size_t>(v)]; }
inline const Voice& voiceAt(const Voices& voices, int v) { return voices[static_cast<size_t>(v)]; }

inline bool anyVoiceActive(const Voices& voices)
{
    for (const Voice& voice : voices)
        if (voice.active)
            return true;
    return false;
}

} // namespace zembrik::dsp
