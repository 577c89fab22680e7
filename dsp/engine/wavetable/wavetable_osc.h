// The voices' three wavetable oscillators. Once per call the set-up works out each
// oscillator's unison layout and frame position and rebuilds the cycles of the active voices
// that need it; per sample every voice plays its cycles with up to sixteen unison members, a
// phase warp and a crossfade from the cycle it played before.
#pragma once

#include "engine/engine.h"
#include "engine/osc/voice_osc_state.h"
#include "engine/wavetable/wavetable_layout.h"
#include "engine/wavetable/wavetable_rebuild.h"
#include "engine/wavetable/wavetable_warp.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

// One oscillator over one call. Each per-call value moves from where the previous call left
// it (`From`) by `Change` over the call, following the renderer's ramp.
struct WavetableOscCall {
    bool sounds = false; // on, with a table, while the engine is the sound source
    bool direct = false; // route "Direct": past the voice filter
    int32_t count = 0;   // unison members
    PhaseWarp warp;
    CycleRecipe recipe;            // what the voices' cycles are built from (the limit is each voice's own)
    float ratio = 1.0f;            // this call's frequency ratio
    float detuneSemitones = 0.0f;  // the oscillator's detune, for the harmonic limit
    float ratioFrom = 1.0f, ratioChange = 0.0f;
    float centsFrom[maxUnison] = {}, centsChange[maxUnison] = {};
    float position[maxUnison] = {}; // x of each member, -1..1
    float leftFrom[maxUnison] = {}, leftChange[maxUnison] = {};
    float rightFrom[maxUnison] = {}, rightChange[maxUnison] = {};
};

// A switch of one oscillator running in this call (wavetable_switch.h): its new sound fades
// in, the old one, held as it was, fades out.
struct OscillatorSwitchCall {
    bool running = false;
    uint32_t done = 0;                       // samples of the fade behind it when the call begins
    uint32_t length = 0;                     // samples of the whole fade
    const WavetableOscCall* ghost = nullptr; // the old sound, held steady (sounds: it has one)
};

struct WavetableCallSetup {
    double rate = 48000.0;              // internal rate, Hz
    WavetableOscCall osc[voiceOscillatorCount];
    OscillatorSwitchCall switches[voiceOscillatorCount];
    bool switching = false;             // a switch runs: the voices render through renderVoiceWavetables' fades
    size_t runStart = 0;                // the current run's first sample in the call (the renderer sets it)
};

// Once per call of `samples` internal samples, after the table pickup and before the first
// sample. Reports the frame positions in the meters (clearing the flags of oscillators that
// do not sound), advances the frame motion, hands this call's layouts on to the next call and
// sets up the oscillators of the active voices. Every voice drops its cycle of a slot that
// holds no table: such a slot is silent, and the next table it gets starts as on a fresh voice.
WavetableCallSetup prepareWavetableOscillators(Engine& engine, size_t samples);

// Sets up one active voice's oscillators for the rest of a call, `samples` internal samples:
// counts them into the time since each oscillator's last rebuild and rebuilds the cycles of
// the sounding oscillators that need it, for the voice's pitch now. The call set-up does
// this for the voices active when the call begins; the renderer for a voice that starts
// during the call, so that it sounds from its first sample.
void setUpVoiceOscillators(Engine& engine, Voice& voice, const WavetableCallSetup& setup, size_t samples);

// What one voice gives its wavetable oscillators in one sample.
struct WavetableVoiceInputs {
    double frequencyHz = 440.0;    // the voice's sounding frequency
    float ramp = 1.0f;             // progress through the call: 1/n at the first sample, 1 at the last
    float bloom = 1.0f;            // detune bloom factor of a glide or move
    float extraSpreadCents = 0.0f; // extra spread while a glide runs
};

struct WavetableBuses {
    StereoSample direct;   // past the voice filter
    StereoSample filtered; // into the voice filter
};

// Whether any of the three oscillators sounds in this call, an old sound fading out included;
// when none does, a voice's oscillators give silence and leave their states alone.
bool anyWavetableSounds(const WavetableCallSetup& setup);

// `count` consecutive samples of one voice's three oscillators, sample i from in[i] into
// out[i]. An oscillator sounds when the set-up says so and the voice holds a cycle for it.
// Worked step by step over the run (the phases, the warps, the reads, the pans), each step
// over every sounding oscillator; a run split in two gives the same samples and states.
void renderWavetableOscillatorsRun(VoiceOscState (&states)[voiceOscillatorCount], const WavetableCallSetup& setup,
                                   const WavetableVoiceInputs* in, size_t count, WavetableBuses* out);

// One sample: a run of one.
WavetableBuses renderWavetableOscillators(VoiceOscState (&states)[voiceOscillatorCount],
                                          const WavetableCallSetup& setup,
                                          const WavetableVoiceInputs& in);

} // namespace zembrik::dsp
