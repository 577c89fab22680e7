// The amplitude envelope of a voice: a 3 ms attack, a decay to the sustain level, and a
// release (normal or fast), with its coefficients worked out for the voice's internal rate.
#pragma once

#include "engine/voice/voice.h"

#include <cmath>

namespace zembrik::dsp {

// Attack increment per sample, decay, release and fast-release multipliers per sample for
// the given settings at the voice's envRate. The attack always lasts 3 ms.
void giveEnvelopeSettings(Voice& voice, const EnvelopeSettings& settings);

inline constexpr float kEnvelopeFloor = 1e-4f; // a release ends below this

// The moving part of a voice's envelope, and what its steps take, held apart from the voice
// so that a run keeps them in registers.
struct EnvelopeState {
    float value = 0.0f;
    uint8_t stage = envIdle;
};
struct EnvelopeSteps {
    float attackStep = 0.0f;
    float sustain = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f; // the fast release's while the voice is killed
};

inline EnvelopeSteps envelopeSteps(const Voice& voice)
{
    return {voice.envStep, voice.envSustain, voice.decayCoef, voice.fastRelease ? voice.killCoef : voice.releaseCoef};
}

// One sample of the amplitude envelope. Returns true when the voice ends after this sample:
// the stage was idle, or the release fell below 1e-4. Inline: it runs for every voice and sample.
inline bool advanceEnvelope(EnvelopeState& envelope, const EnvelopeSteps& steps)
{
    switch (envelope.stage) {
    case envAttack:
        envelope.value += steps.attackStep;
        if (envelope.value >= 1.0f) {
            envelope.value = 1.0f;
            envelope.stage = envDecay;
        }
        return false;
    case envDecay:
        envelope.value = steps.sustain + (envelope.value - steps.sustain) * steps.decayCoef;
        if (std::fabs(envelope.value - steps.sustain) < 1e-5f) {
            envelope.value = steps.sustain;
            envelope.stage = envSustain;
        }
        return false;
    case envSustain:
        envelope.value = steps.sustain + (envelope.value - steps.sustain) * steps.decayCoef;
        return false;
    case envRelease:
        envelope.value *= steps.releaseCoef;
        if (envelope.value < kEnvelopeFloor) {
            envelope.value = 0.0f;
            envelope.stage = envIdle;
            return true;
        }
        return false;
    default:
        return true;
    }
}

// The same step on the voice itself.
inline bool advanceEnvelope(Voice& voice)
{
    EnvelopeState envelope{voice.envValue, voice.envStage};
    const bool ended = advanceEnvelope(envelope, envelopeSteps(voice));
    voice.envValue = envelope.value;
    voice.envStage = envelope.stage;
    return ended;
}

} // namespace zembrik::dsp
