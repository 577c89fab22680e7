// The built-in oscillator of a voice, chosen for the whole instrument by voiceMode: the
// saw stack (0, and any unknown value), the FM stack (1), the saw stack through the vowel
// filter (2) or only the sub (3). Its output feeds the voice's filtered bus.
#pragma once

#include "fm_stack.h"
#include "rng.h"
#include "saw.h"
#include "saw_stack.h"
#include "sine_table.h"
#include "voice_osc_state.h"
#include "vowel_filter.h"
#include "zembrik_dsp.h"

#include <cstddef>
#include <cstdint>

namespace zembrik::dsp {

enum class BuiltinOscillator : uint8_t { sawStack, fmStack, vowel, subOnly };

BuiltinOscillator builtinOscillatorFor(int32_t voiceMode);

// Everything the built-in oscillator needs that stays fixed over one render call.
struct BuiltinOscillatorSetup {
    BuiltinOscillator kind = BuiltinOscillator::sawStack;
    double rate = 48000.0;            // internal rate, Hz
    SawStackSettings saw;             // saw stack and vowel mode
    FmStackSettings fm;               // FM mode
    VowelFilter vowel;                // vowel mode
    float vowelPosition = 0.0f;       // vowel mode: the position the filter uses now
    bool vowelValid = false;          // set in vowel mode (the meters report the position then)
};

// Once per render call; in vowel mode the filter starts with the sweep's coefficients.
BuiltinOscillatorSetup prepareBuiltinOscillator(const EngineParams& params, double rate, uint32_t oversampling,
                                                const VowelSweep& sweep);

// One sample of one voice's built-in oscillator (and its sub and noise). Draws from rng
// only in the saw and vowel modes while the noise level is above 0.001: two values,
// left then right.
StereoSample renderBuiltinOscillator(VoiceOscillatorState& state, const SawTables& saws, const SineTable& sine,
                                     const BuiltinOscillatorSetup& setup, const VoiceOscillatorInputs& in, Rng& rng);

} // namespace zembrik::dsp
