// The voices, one internal sample: pitch, built-in and wavetable oscillators, voice filter,
// envelopes and gains, put together. The engine's block loop (render.cpp) prepares what stays
// fixed over a call and what is shared by all voices in a sample, then calls renderVoices.
#pragma once

#include "engine.h"
#include "note_effects.h"
#include "voice_filter.h"
#include "voice_osc.h"
#include "wavetable_osc.h"

namespace zembrik::dsp {

// What stays fixed over one render call.
struct RenderCallSetup {
    double rate = 48000.0;           // internal rate, Hz
    BuiltinOscillatorSetup builtin;
    WavetableCallSetup wavetable;
    float fenvStep = 0.0f;           // filter envelope rise per sample (3 ms)
    float fenvDecayMul = 1.0f;       // filter envelope fall per sample (to 1 % in filterEnvDecay)
    float gainFall = 1.0f;           // 4 ms fall of the smoothed gain
    float fadeMin = 0.001f;          // shortest fade-in, seconds
    float attack = 0.0f;             // the call's attack setting, seconds
    float detune = 0.0f;             // the call's detune, cents (not smoothed)
    int32_t filterType = filterLowPass;
    NoteEffectsSetup noteEffects;
    bool arpOn = false;
    bool engineIsSource = true;
};

// What all voices share in one sample.
struct RenderSampleInputs {
    float pitchOffset = 0.0f;        // bend and vibratos, semitones
    float detune = 0.0f;             // smoothed values
    float pulse = 0.0f;
    float filterEnv = 0.0f;
    float sub = 0.0f;
    float noise = 0.0f;
    float wash = 0.0f;
    float logCutoff = 12.6f;         // log2 Hz, with the filter vibrato added
    float damping = 1.0f / 0.55f;
    float filterOutputGain = 1.0f;   // 1 - 0.45 r^2
    bool updateFilter = true;        // recompute coefficients this sample
    float notePulse = 1.0f;          // the note volume pulse 0..1 of this sample
    float oscRamp = 1.0f;            // progress through the call: 1/n at the first sample, 1 at the last
};

// Renders every active voice for one sample and returns their sum (added in voice order),
// each step taken for all voices before the next. Ends a voice (clears active and gate,
// zeroes its level) when its envelope ended.
StereoSample renderVoices(Engine& engine, const RenderCallSetup& call, const RenderSampleInputs& in);

} // namespace zembrik::dsp
