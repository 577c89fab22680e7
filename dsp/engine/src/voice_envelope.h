// The amplitude envelope of a voice: a 3 ms attack, a decay to the sustain level, and a
// release (normal or fast), with its coefficients worked out for the voice's internal rate.
#pragma once

#include "voice.h"

#include <cmath>

namespace zembrik::dsp {

// Attack increment per sample, decay, release and fast-release multipliers per sample for
// the given settings at the voice's envRate. The attack always lasts 3 ms.
void giveEnvelopeSettings(Voice& voice, const EnvelopeSettings& settings);

inline constexpr float kEnvelopeFloor = 1e-4f; // a release ends below this

// One sample of the amplitude envelope. Returns true when the voice ends after this sample:
// the stage was idle, or the release fell below 1e-4. Inline: it runs for every voice and sample.
inline bool advanceEnvelope(Voice& voice)
{
    switch (voice.envStage) {
    case envAttack:
        voice.envValue += voice.envStep;
        if (voice.envValue >= 1.0f) {
            voice.envValue = 1.0f;
            voice.envStage = envDecay;
        }
        return false;
    case envDecay:
        voice.envValue = voice.envSustain + (voice.envValue - voice.envSustain) * voice.decayCoef;
        if (std::fabs(voice.envValue - voice.envSustain) < 1e-5f) {
            voice.envValue = voice.envSustain;
            voice.envStage = envSustain;
        }
        return false;
    case envSustain:
        voice.envValue = voice.envSustain + (voice.envValue - voice.envSustain) * voice.decayCoef;
        return false;
    case envRelease:
        voice.envValue *= voice.fastRelease ? voice.killCoef : voice.releaseCoef;
        if (voice.envValue < kEnvelopeFloor) {
            voice.envValue = 0.0f;
            voice.envStage = envIdle;
            return true;
        }
        return false;
    default:
        return true;
    }
}


} // namespace zembrik::dsp
