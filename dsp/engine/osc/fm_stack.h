// The FM stack: up to three detuned copies of a sine carrier phase-modulated by one or two
// modulators, each pair with its own decaying index, plus carrier harmonics and the sub.
#pragma once

#include "engine/math/sine_table.h"
#include "engine/osc/voice_osc_state.h"
#include "zembrik_dsp.h"

namespace zembrik::dsp {

// Per-copy constants, copy c = 0..2; a single copy plays as the centre copy 1.
inline constexpr float kFmSpread[kFmCopies] = {-1.0f, 0.0f, 1.0f};
inline constexpr float kFmLeft[kFmCopies] = {0.92f, 0.707f, 0.38f};
inline constexpr float kFmRight[kFmCopies] = {0.38f, 0.707f, 0.92f};

// What one render call needs, fixed for the call. Indices are in radians.
struct FmStackSettings {
    float ratio = 1.0f;        // first modulator frequency / carrier frequency
    float indexStart = 0.0f;   // first index at the note start ...
    float indexEnd = 0.0f;     // ... and where its envelope settles
    float decayMul = 1.0f;     // per-sample factor of the first envelope
    float ratio2 = 1.0f;       // second modulator frequency / carrier frequency
    float index2 = 0.0f;       // second index at the note start; its envelope decays to 0
    float decay2Mul = 1.0f;    // per-sample factor of the second envelope
    float riseStep = 1.0f;     // per-sample rise of both envelopes after a restart on a sounding voice (3 ms)
    float level2 = 0.0f;       // level of the second carrier (0: the second pair is off)
    float harmonic2 = 0.0f;    // levels of the carrier's 2nd and 3rd harmonics
    float harmonic3 = 0.0f;
    int copies = 1;            // 1..3
    float detuneCents = 0.0f;  // the call's detune (not smoothed): copies sit 0.35 x it apart
    double rate = 48000.0;     // internal rate, Hz
};

// Envelope factors: the first envelope falls by 1/e in max(fmDecay, 3 ms), the second in
// max(fm2Decay, 2 ms); a restart on a sounding voice brings both back to 1 in 3 ms.
FmStackSettings fmStackSettings(const EngineParams& params, double rate);

// One sample: decays both envelopes (or lets them rise after a restart), updates
// fmIndexShown and adds the sub (sine table).
StereoSample renderFmStack(VoiceOscillatorState& state, const SineTable& sine, const FmStackSettings& settings,
                           const VoiceOscillatorInputs& in);

} // namespace zembrik::dsp
