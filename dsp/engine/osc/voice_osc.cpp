/*
 * Maps voiceMode to one of four oscillator kinds and dispatches sample runs to the saw-stack,
 * FM-stack or sub renderers. prepareBuiltinOscillator builds a setup once per render call, filling
 * only the chosen kind's settings, and every run then reads that setup unchanged. Phases and
 * filter memory live in the per-voice VoiceOscillatorState, which carries them from one call to
 * the next. The vowel kind reuses the saw path and filters its output afterwards.
 */
#include "engine/osc/voice_osc.h"

#include "engine/osc/sub_osc.h"

namespace zembrik::dsp {

BuiltinOscillator builtinOscillatorFor(int32_t voiceMode)
{
    switch (voiceMode) {
    case 1: return BuiltinOscillator::fmStack;
    case 2: return BuiltinOscillator::vowel;
    case 3: return BuiltinOscillator::subOnly;
    // Mode 0 and any value outside 1..3, negatives included, land here.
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
        setup.saw = sawStackSettings(params.sawCount, rate, oversampling);
        // The sweep's current coefficients are copied, so one run uses one fixed filter.
        setup.vowel = sweep.filter;
        setup.vowelPosition = sweep.position;
        setup.vowelValid = true;
        break;
    case BuiltinOscillator::subOnly:
        break;
    }
    return setup;
}

bool soundsNoise(const BuiltinOscillatorSetup& setup, float noise)
{
    // Vowel mode renders through the saw path, so it gets noise exactly when the saw stack does;
    // FM and sub-only never do.
    const bool sawStack = setup.kind == BuiltinOscillator::sawStack || setup.kind == BuiltinOscillator::vowel;
    return sawStack && noise > kNoiseGate;
}

void renderBuiltinOscillatorRun(VoiceOscillatorState& state, const SawTables& saws, const SineTable& sine,
                                const BuiltinOscillatorSetup& setup, const VoiceOscillatorInputs* in, size_t count,
                                StereoSample* out)
{
    switch (setup.kind) {
    case BuiltinOscillator::sawStack:
        renderSawStackRun(state, saws, sine, setup.saw, in, count, out);
        return;
    case BuiltinOscillator::vowel:
        renderSawStackRun(state, saws, sine, setup.saw, in, count, out);
        // Filtering after the whole run, in sample order, advances vowelState exactly as
        // per-sample filtering would.
        for (size_t k = 0; k < count; ++k)
            out[k] = applyVowelFilter(setup.vowel, state.vowelState, out[k]);
        return;
    case BuiltinOscillator::subOnly:
        renderSubRun(state.subPhase, sine, setup.rate, in, count, out);
        return;
    // FM leaves the switch for the loop below; every other kind has already returned.
    case BuiltinOscillator::fmStack:
        break;
    }
    for (size_t k = 0; k < count; ++k)
        out[k] = renderFmStack(state, sine, setup.fm, in[k]);
}

StereoSample renderBuiltinOscillator(VoiceOscillatorState& state, const SawTables& saws, const SineTable& sine,
                                     const BuiltinOscillatorSetup& setup, const VoiceOscillatorInputs& in)
{
    StereoSample out;
    renderBuiltinOscillatorRun(state, saws, sine, setup, &in, 1, &out);
    return out;
}

} // namespace zembrik::dsp
