#pragma once

#include <cstdint>
#include <vector>

namespace zembrik2 {

// One of a factory sound's two wavetable oscillators. `wave` is a table key, or null when the
// sound leaves the oscillator off.
struct FactoryOsc {
    const char* wave;
    float frame;
    float level;
    float semi; // semitones
    int32_t unison;
    float detune;
    float motion;
    float speed; // Hz
    int32_t warp;
    float warpAmt;
};

// One record of the factory sound catalogue; the "sound" parameter is its index.
struct FactorySound {
    const char* name;
    const char* category;

    // Engine values: copied unchanged into the engine's settings block every audio block.
    int32_t voiceMode;
    int32_t sawCount;
    float pulse;
    float decay;
    float sustain;
    float filterEnv;
    float filterEnvDecay;
    float resonance;
    float noise;
    float fmRatio;
    float fmIndexStart;
    float fmIndexEnd;
    float fmDecay;
    float fm2Ratio;
    float fm2Index;
    float fm2Decay;
    float fm2Level;
    float harmonic2;
    float harmonic3;
    int32_t fmStack;
    float vowel;
    float voiceLevel;

    // Main values: written into the parameters of the same names when the player loads the sound.
    float detune;
    float wash;
    float sub;
    float width;
    float tone;
    float attack;
    float release;
    float vibrato;
    float vibRate;
    float chorus;
    float chorusDepth;
    float chorusRate;
    float space;
    float spaceSize;
    float delayMix;

    FactoryOsc osc[2];
};

// The 24 factory sounds, built once on first use and constant afterwards.
const std::vector<FactorySound>& buildFactorySounds();

} // namespace zembrik2
