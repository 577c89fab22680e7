/*
 * Renders one sample of an FM voice from per-call settings and per-voice state. fmStackSettings
 * turns the engine parameters and the rate into fixed constants. renderFmStack then advances the
 * two index envelopes and scales both indices by key and velocity. It moves each copy's carrier
 * and modulator phases, reads the modulators, and phase-modulates the carriers with them. Finally
 * it pans the copies and adds the sub. The VoiceOscillatorState carries phases, envelopes and the
 * rising flag from one sample to the next.
 */
#include "engine/osc/fm_stack.h"

#include "common/math_constants.h"
#include "common/one_pole.h"
#include "engine/math/oscillator_math.h"
#include "engine/osc/sub_osc.h"
#include "common/tuning.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

// At 48000 Hz this is 144 samples, so riseStep is about 0.00694; the max in fmStackSettings keeps
// the step at or below 1.
constexpr double kRestartRiseSeconds = 0.003;

void advanceEnvelopes(VoiceOscillatorState& state, const FmStackSettings& settings)
{
    // Outside a restart, both envelopes fall geometrically, one factor per sample.
    if (!state.fmRising) {
        state.fmEnv[0] *= settings.decayMul;
        state.fmEnv[1] *= settings.decay2Mul;
        return;
    }
    // A new note on a voice that sounds: the index climbs back to its start without a step.
    state.fmEnv[0] = std::min(state.fmEnv[0] + settings.riseStep, 1.0f);
    state.fmEnv[1] = std::min(state.fmEnv[1] + settings.riseStep, 1.0f);
    // The min clamps make both envelopes land on exactly 1.0, so the flag clears once both have
    // arrived.
    state.fmRising = state.fmEnv[0] < 1.0f || state.fmEnv[1] < 1.0f;
}

} // namespace

FmStackSettings fmStackSettings(const EngineParams& params, double rate)
{
    FmStackSettings settings;
    settings.ratio = params.fmRatio;
    settings.indexStart = params.fmIndexStart;
    settings.indexEnd = params.fmIndexEnd;
    // Floors keep a zero or tiny decay time from giving a factor near 0, which would cut the index
    // off in one sample.
    settings.decayMul = onePoleDecay(std::max(params.fmDecay, 0.003f), rate);
    settings.ratio2 = params.fm2Ratio;
    settings.index2 = params.fm2Index;
    settings.decay2Mul = onePoleDecay(std::max(params.fm2Decay, 0.002f), rate);
    settings.riseStep = static_cast<float>(1.0 / std::max(kRestartRiseSeconds * rate, 1.0));
    settings.level2 = params.fm2Level;
    settings.harmonic2 = params.harmonic2;
    settings.harmonic3 = params.harmonic3;
    // The clamp keeps every copy index c inside the kFmCopies-long arrays kFmSpread, kFmLeft and
    // kFmRight.
    settings.copies = std::clamp(params.fmStack, int32_t{1}, int32_t{3});
    settings.detuneCents = params.detune;
    settings.rate = rate;
    return settings;
}

StereoSample renderFmStack(VoiceOscillatorState& state, const SineTable& sine, const FmStackSettings& settings,
                           const VoiceOscillatorInputs& in)
{
    advanceEnvelopes(state, settings);

    // Low notes get more modulation, high notes less, so the brightness follows the keyboard.
    const float keyScale = std::clamp(std::pow(static_cast<float>(kReferenceHz) / static_cast<float>(in.frequencyHz), 0.35f), 0.25f, 1.3f);
    const float velocity = std::clamp(in.velocityGain, 0.5f, 1.25f);
    // Envelope 1 gives indexStart; as the envelope decays toward 0, the index settles at indexEnd.
    const float index1 =
        (settings.indexEnd + (settings.indexStart - settings.indexEnd) * state.fmEnv[0]) * keyScale * velocity;
    const float index2 = settings.index2 * state.fmEnv[1] * keyScale * velocity;
    // Phases are in cycles, so the indices (radians) become cycles too.
    const float depth1 = index1 / kTwoPiFloat;
    const float depth2 = index2 / kTwoPiFloat;
    state.fmIndexShown[0] = depth1;
    state.fmIndexShown[1] = depth2;

    const int copies = settings.copies;
    // Three copies get 0.75 each, so the summed level of uncorrelated copies stays about steady.
    const float copyGain = 1.3f / std::sqrt(static_cast<float>(copies));
    const float level2 = settings.level2 * state.fmEnv[1];
    const double cyclesPerSample = in.frequencyHz / settings.rate;

    // Step by step over all copies, so that the processor overlaps the copies' table reads.
    const bool secondPair = settings.level2 > 0.0f;
    double carrier[kFmCopies];
    for (int c = 0; c < copies; ++c) {
        // Three copies, detune 20 and bloom 1 put copy 0 at -7 cents, copy 1 at 0 and copy 2 at
        // +7.
        const float spreadCents = copies >= 2 ? kFmSpread[c] * 0.35f * settings.detuneCents * in.bloom : 0.0f;
        const double increment = centFactor(spreadCents + state.walk[3 * c]) * cyclesPerSample;
        carrier[c] = state.fmPhase[c] = wrapPhase(state.fmPhase[c] + increment);
        state.fmModPhase[c] = wrapPhase(state.fmModPhase[c] + increment * settings.ratio);
        if (secondPair)
            state.fm2ModPhase[c] = wrapPhase(state.fm2ModPhase[c] + increment * settings.ratio2);
    }
    float modulator[kFmCopies], modulator2[kFmCopies];
    for (int c = 0; c < copies; ++c) {
        modulator[c] = readSine(sine, state.fmModPhase[c]);
        modulator2[c] = secondPair ? readSine(sine, state.fm2ModPhase[c]) : 0.0f;
    }

    StereoSample out;
    for (int c = 0; c < copies; ++c) {
        // depth1 is in cycles, so the modulator shifts the read position directly.
        float y = readSine(sine, carrier[c] + depth1 * modulator[c]);
        if (secondPair)
            y += level2 * readSine(sine, carrier[c] + depth2 * modulator2[c]);
        if (settings.harmonic2 > 0.0f)
            y += settings.harmonic2 * readSine(sine, 2.0 * carrier[c]);
        if (settings.harmonic3 > 0.0f)
            y += settings.harmonic3 * readSine(sine, 3.0 * carrier[c]);

        // A lone copy takes the centre pan, 0.707 on both sides.
        const int pan = copies == 1 ? 1 : c;
        out.left += y * copyGain * kFmLeft[pan];
        out.right += y * copyGain * kFmRight[pan];
    }

    const float sub = renderSub(state.subPhase, sine, in.frequencyHz, settings.rate, in.sub);
    out.left += sub;
    out.right += sub;
    return out;
}

} // namespace zembrik::dsp
