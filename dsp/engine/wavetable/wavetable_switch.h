// Switches of the wavetable oscillators while notes sound: an oscillator switched on or off,
// a new unison count, a new warp mode, a new route. Taken at once they click: the members that
// go stop mid-wave, a warp bends the wave at once, a route leaves the voice filter's memory
// behind. Instead the oscillator's new sound fades in over a few milliseconds while its old
// sound, held as it was in the voices that sounded it (the "ghost", with its own copy of each
// voice's cycles and phases), fades out. The new sound is exactly what the oscillator would
// play without the switch, so once the fade is over nothing of it remains. A further switch of
// the same oscillator waits until the running fade is over. Without a switch running the
// oscillators render as they always do.
#pragma once

#include "engine/engine.h"
#include "engine/voice_count.h"
#include "engine/voice/voice_run.h"
#include "engine/wavetable/wavetable_osc.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// The engine's record of one oscillator's switches.
struct OscillatorSwitch {
    bool known = false;     // the last call is known (not after a preparation)
    bool sounded = false;   // the oscillator sounded in its last call, with:
    PhaseWarp warp;         //   its warp
    bool direct = false;    //   its route
    OscParams taken{};      // the settings of the switch taken last (on, unison, warp, route)
    uint32_t done = 0;      // samples of the running fade behind it when the current call began
    uint32_t length = 0;    // samples of the running fade; 0: none runs
    bool fadesIn = false;   // the new sound exists (the oscillator sounds after the switch)
    WavetableOscCall ghost; // the old sound, held steady; ghost.sounds: it had one
};

// One voice's part in its oscillators' switches: which of them fade in and out in this voice,
// and the old sounds' states.
struct VoiceOscSwitch {
    bool fadesIn[voiceOscillatorCount] = {};
    bool ghostSounds[voiceOscillatorCount] = {};
    VoiceOscState ghost[voiceOscillatorCount];
};

struct WavetableSwitches {
    OscillatorSwitch oscillator[voiceOscillatorCount];
    VoiceOscSwitch voice[voiceCount];
};

// At the set-up of a call, before oscillator k's call values are worked out from `osc` (its
// finite settings): ends a fade that is over; while a fade runs, gives `osc` back the settings
// of the switch taken; when the settings ask for a new switch while a voice sounds, takes it:
// the old sound becomes the ghost of every active voice. Without a sounding voice a switch is
// taken at once. Gives whether the oscillator sounds in this call: it is on and `playable`
// (the engine is the source and the slot holds a table). An oscillator that is not playable
// falls silent at once and comes back as after a preparation.
bool takeOscillatorSwitch(Engine& engine, int k, OscParams& osc, bool playable);

// After oscillator k's call values are worked out (`call`): keeps what the next switch needs
// and hands the running switch to the call's set-up; the fade moves on by the call's samples.
void recordOscillatorCall(Engine& engine, int k, const WavetableOscCall& call, size_t samples,
                          WavetableCallSetup& setup);

// Ends every switch at once, as a preparation or reset does; the next call takes the
// oscillators as it finds them.
void clearOscillatorSwitches(WavetableSwitches& switches);

// renderWavetableOscillatorsRun of one voice over a run (count <= kRunLength) with the running
// switches' fades: an oscillator that fades in for this voice is scaled up, its ghost, where it
// has one, is played and scaled down. Without a switch running it is exactly
// renderWavetableOscillatorsRun.
void renderVoiceWavetables(VoiceOscState (&states)[voiceOscillatorCount], VoiceOscSwitch& voiceSwitch,
                           const WavetableCallSetup& setup, const WavetableVoiceInputs* in, size_t count,
                           WavetableBuses* out);

} // namespace zembrik::dsp
