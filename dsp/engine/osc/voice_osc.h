// The built-in oscillator of a voice, chosen for the whole instrument by voiceMode: the
// saw stack (0, and any unknown value), the FM stack (1), the saw stack through the vowel
// filter (2) or only the sub (3). Its output feeds the voice's filtered bus.
#pragma once

#include "engine/osc/fm_stack.h"
#include "engine/saw/saw.h"
#include "engine/saw/saw_stack.h"
#include "engine/math/sine_table.h"
#include "engine/osc/voice_osc_state.h"
#include "engine/osc/vowel_filter.h"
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
    VowelFilter vowel;                // vowel mode: the coefficients in use (the renderer follows the sweep)
    float vowelPosition = 0.0f;       // vowel mode: the position they are for
    bool vowelValid = false;          // set in vowel mode (the meters report the position then)
};

// Once per render call; in vowel mode the filter starts with the sweep's coefficients.
BuiltinOscillatorSetup prepareBuiltinOscillator(const EngineParams& params, double rate, uint32_t oversampling,
                                                const VowelSweep& sweep);

// Whether a voice's oscillator sounds noise at this noise level: in the saw and vowel modes,
// above kNoiseGate. The renderer then gives it a draw (drawNoise) in in.noiseDraw.
bool soundsNoise(const BuiltinOscillatorSetup& setup, float noise);

// count consecutive samples of one voice's built-in oscillator (and its sub and noise), sample
// k from in[k] into out[k]; a run split in two gives the same samples and state.
void renderBuiltinOscillatorRun(VoiceOscillatorState& state, const SawTables& saws, const SineTable& sine,
                                const BuiltinOscillatorSetup& setup, const VoiceOscillatorInputs* in, size_t count,
                                StereoSample* out);

// One sample: a run of one.
StereoSample renderBuiltinOscillator(VoiceOscillatorState& state, const SawTables& saws, const SineTable& sine,
                                     const BuiltinOscillatorSetup& setup, const VoiceOscillatorInputs& in);

} // namespace zembrik::dsp
