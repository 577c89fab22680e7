// A new sound while voices sound: another built-in oscillator, other stack sizes, other FM or
// vowel settings. These settings are not smoothed (they switch what a voice plays), and taken
// at once they click. Instead the voices fade out over 5 ms with the settings they had and fade
// back in with the new ones; the other settings (smoothed, or with fades of their own, such as
// the wavetable oscillators') follow at once. A further change waits for the fade's end.
#pragma once

#include "engine/ui_ring.h"
#include "zembrik_dsp.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

struct Engine;

struct SoundSwitch {
    enum class Stage : uint8_t { steady, fadingOut, fadingIn };
    bool known = false;       // the voices' settings are known (not after a preparation)
    EngineParams playing{};   // the settings the voices play (their built-in oscillator's part)
    Stage stage = Stage::steady;
    uint32_t done = 0;        // samples of the running fade behind it
    uint32_t length = 0;      // samples of the running fade
};

// Renders internalSamples internal samples into the engine's scratch buffers, as renderInternal
// does, fading the voices out and in around a change of their built-in oscillator's settings.
// Without a change it is renderInternal of the whole call.
void renderThroughSoundSwitches(Engine& engine, EngineParams block, size_t internalSamples, float driftScale,
                                const UiRingWriter& ring);

} // namespace zembrik::dsp
