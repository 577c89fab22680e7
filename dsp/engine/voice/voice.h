// One of the engine's eight voices: what the planner gives it and what the renderer
// keeps while it sounds. A default-constructed voice is a freshly built, idle voice.
#pragma once

#include "engine/voice/glide.h"
#include "engine/osc/voice_osc_state.h"
#include "engine/wavetable/wavetable_osc_state.h"

#include <cstdint>

namespace zembrik::dsp {

enum EnvelopeStage : uint8_t { envIdle = 0, envAttack = 1, envDecay = 2, envSustain = 3, envRelease = 4 };

constexpr int voiceOscillatorCount = 3;

// Envelope times in seconds (decay and release to -60 dB) and the sustain level 0..1.
struct EnvelopeSettings {
    float attack = 0.01f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.9f;

    bool operator==(const EnvelopeSettings&) const = default;
};

struct Voice {
    // Plan side
    bool active = false;        // sounding or releasing
    bool gate = false;          // its note is held
    bool moving = false;        // performing a move effect
    int32_t mode = 0;           // move mode of the current move glide
    int32_t note = 60;
    int32_t generation = 0;     // +1 whenever a new voice life takes the voice over
    uint64_t releaseStamp = 0;  // sample clock when released
    GlideRecord glide = jumpGlide(60.0f);

    // Chord-change bookkeeping of the planner
    bool snapSounding = false;  // active and gated when the current change's snapshot was taken
    float snapPitch = 0.0f;     // pitch at that snapshot, semitones
    int32_t oldNote = -1;       // note at the snapshot when snapSounding, else -1
    bool extra = false;         // added by a chord change for a note that found no free voice
    bool inNewChord = false;    // already received its note of the current change
    bool claimed = false;       // kept by an old note during the current pass

    // Oscillators: the wavetable oscillators' cycles and phases and the built-in oscillator
    // (saw stack, FM stack, sub, vowel filter, detune walks, FM envelopes).
    VoiceOscState osc[voiceOscillatorCount];
    VoiceOscillatorState builtin;
    float driftPhase[2] = {0.0f, 0.0f};   // phase offsets 0..1 of the two drift sines
    double driftTime = 0.0;               // seconds of drift-LFO time

    // Voice filter
    float filterState[4] = {};  // left-1, right-1, left-2, right-2 integrator states
    float filterA1 = 1.0f, filterA2 = 0.0f, filterA3 = 0.0f; // coefficients; a2 = 0: not computed yet
    float cutoff = 0.0f;        // last cutoff, Hz
    float filterEnvValue = 0.0f; // filter envelope 0..1
    bool justStarted = false;   // taken over: restart the filter envelope

    // Envelope (times in seconds, levels 0..1)
    float envAttack = 0.003f, envDecay = 0.4f, envSustain = 1.0f, envRelease = 0.9f;
    double envRate = 48000.0;   // internal rate the coefficients below were computed for
    float envValue = 0.0f;
    float envStep = 0.01f;      // attack increment per sample
    float decayCoef = 0.999f, releaseCoef = 0.999f, killCoef = 0.99f;
    uint8_t envStage = envIdle;
    bool fastRelease = false;

    // Fade-in of a voice that starts or is stolen
    float fadeProgress = 1.0f, fadeStart = 1.0f, fadeValue = 1.0f;
    float fadeTime = 0.0f;      // seconds; 0 = the renderer's minimum

    float drift = 0.0f;         // smoothed drift signal -1..1
    float driftTarget = 0.0f;   // drift-LFO output the drift follows
    float level = 0.0f;         // smoothed envelope gain after the last sample
    float smoothedGain = 0.0f;  // envelope gain after smoothing (instant rise, 4 ms fall)
    float gain = 1.0f, targetGain = 1.0f; // velocity gain and the value it slides toward

    // Note effects: the time since the voice's note began, and the note vibrato's phase
    float noteTime = 0.0f;          // seconds
    float noteTarget = -1000.0f;    // glide target the note time belongs to
    int32_t noteGeneration = 0;     // generation the note time belongs to
    double nvPhase = 0.0;           // note vibrato, cycles 0..1

    uint32_t jumps = 0;         // steps of the glide pitch above 0.4 semitone between two samples
    float lastPitch = -1000.0f; // glide pitch at the previous sample
};

} // namespace zembrik::dsp
