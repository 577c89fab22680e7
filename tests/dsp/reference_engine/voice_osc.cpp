/*
 * Picks and runs one voice's built-in oscillator. builtinOscillatorFor maps the voice mode to a
 * kind, prepareBuiltinOscillator builds that kind's settings once per call, and
 * renderBuiltinOscillator dispatches each sample to the saw stack, FM stack, saw stack through the
 * vowel filter, or sub oscillator alone.
 */
#include "voice_osc.h"

#include "sub_osc.h"

namespace zembrik::dsp {

BuiltinOscillator builtinOscillatorFor(int32_t voiceMode)
{
    // Any mode other than 1, 2 or 3, including negative values, falls back to the saw stack.
    switch (voiceMode) {
    case 1: return BuiltinOscillator::fmStack;
    case 2: return BuiltinOscillator::vowel;
    case 3: return BuiltinOscillator::subOnly;
    default: return BuiltinOscillator::sawStack;
    }
}

BuiltinOscillatorSetup prepareBuiltinOscillator(const EngineParams& params, double rate, uint32_t oversampling,
                                                const VowelSweep& sweep)
{
    BuiltinOscillatorSetup setup;
    setup.kind = builtinOscillatorFor(params.voiceMode);
    setup.rate = rate;
    switch (setup.kind) {
    case BuiltinOscillator::sawStack:
        setup.saw = sawStackSettings(params.sawCount, rate, oversampling);
        break;
    case BuiltinOscillator::fmStack:
        setup.fm = fmStackSettings(params, rate);
        break;
    case BuiltinOscillator::vowel:
        // Vowel mode needs the saw settings too, because it filters a rendered saw stack.
        setup.saw = sawStackSettings(params.sawCount, rate, oversampling);
        setup.vowel = sweep.filter;
        setup.vowelPosition = sweep.position;
        setup.vowelValid = true;
        break;
    // Sub-only rendering needs nothing beyond setup.rate, which is already set.
    case BuiltinOscillator::subOnly:
        break;
    }
    return setup;
}

StereoSample renderBuiltinOscillator(VoiceOscillatorState& state, const SawTables& saws, const SineTable& sine,
                                     const BuiltinOscillatorSetup& setup, const VoiceOscillatorInputs& in, Rng& rng)
{
    switch (setup.kind) {
    case BuiltinOscillator::fmStack:
        return renderFmStack(state, sine, setup.fm, in);
    case BuiltinOscillator::vowel:
        // The vowel filter keeps its own state in the voice, separate from the saw phases.
        return applyVowelFilter(setup.vowel, state.vowelState, renderSawStack(state, saws, sine, setup.saw, in, rng));
    case BuiltinOscillator::subOnly: {
        const float sub = renderSub(state.subPhase, sine, in.frequencyHz, setup.rate, in.sub);
        return {sub, sub};
    }
    case BuiltinOscillator::sawStack:
        break;
    }
    // The saw stack is reached by breaking out of the switch, so every case returns.
    return renderSawStack(state, saws, sine, setup.saw, in, rng);
}

} // namespace zembrik::dsp
