// What one voice's built-in oscillator keeps from sample to sample: the saw stack, the FM
// stack, the sub oscillator and the vowel filter. A default-constructed state is the state
// of a freshly built voice; preparation and reset return it to that.
#pragma once

namespace zembrik::dsp {

inline constexpr int kSawStackSize = 9;  // positions of the saw stack
inline constexpr int kFmCopies = 3;      // detuned copies of the FM stack

struct VoiceOscillatorState {
    double sawPhase[kSawStackSize] = {};  // cycles 0..1; drawn at random when a voice starts
    double subPhase = 0.0;                // cycles 0..1
    double fmPhase[kFmCopies] = {};       // carrier of each FM copy
    double fmModPhase[kFmCopies] = {};    // first modulator
    double fm2ModPhase[kFmCopies] = {};   // second modulator
    float vowelState[12] = {};            // vowel band-passes: [channel][formant][first, second integrator]
    float walk[kSawStackSize] = {};       // random-walk detune of each saw, cents (FM copy c uses walk[3c])
    float walkTarget[kSawStackSize] = {}; // where each walk is heading, cents
    float fmEnv[2] = {};                  // first and second FM envelopes; 1 when a note starts
    bool fmRising = false;                // the FM envelopes rise back to 1 before they decay again
    float fmIndexShown[2] = {};           // last first- and second-pair indices / 2 pi, for the meters
};

// One sample of a stereo bus.
struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// What the renderer hands the built-in oscillator for one sample of one voice. Each
// oscillator kind reads the fields it needs.
struct VoiceOscillatorInputs {
    double frequencyHz = 440.0;    // the voice's sounding pitch as a frequency
    float bloom = 1.0f;            // detune bloom factor of a glide or move (1 at rest)
    float extraSpreadCents = 0.0f; // extra spread while a glide runs (wash widening)
    float detuneCents = 0.0f;      // smoothed detune (the saw stack; the FM stack takes the call's value)
    float pulse = 0.0f;            // smoothed saw-to-pulse blend 0..1
    float sub = 0.0f;              // smoothed sub level
    float noise = 0.0f;            // smoothed noise level
    StereoSample noiseDraw;        // this sample's white noise, each channel in [-1, 1) (drawNoise)
    float velocityGain = 1.0f;     // the voice's velocity gain (FM index scaling)
};

} // namespace zembrik::dsp
