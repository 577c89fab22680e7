/*
 * Runs the amplitude envelope. giveEnvelopeSettings turns times into per-sample steps and
 * multipliers at the voice's rate, and advanceEnvelope reads them once per sample. Attack rises
 * linearly to 1, decay and sustain approach the sustain level exponentially, and release falls
 * exponentially until it drops below the floor.
 */
#include "voice_envelope.h"

#include "one_pole.h"

#include <algorithm>
#include <cmath>

namespace zembrik::dsp {

namespace {

constexpr float kEnvelopeFloor = 1e-4f; // a release ends below this

} // namespace

void giveEnvelopeSettings(Voice& voice, const EnvelopeSettings& settings)
{
    const double rate = voice.envRate;
    voice.envAttack = settings.attack;
    voice.envDecay = settings.decay;
    voice.envSustain = settings.sustain;
    voice.envRelease = settings.release;
    // The attack step ignores settings.attack and always spans 3 ms: 1/144 per sample at 48000 Hz.
    voice.envStep = static_cast<float>(1.0 / std::max(0.003 * rate, 1.0));
    voice.decayCoef = sixtyDbMultiplier(settings.decay, rate);
    voice.releaseCoef = sixtyDbMultiplier(settings.release, rate);
    voice.killCoef = sixtyDbMultiplier(0.005, rate);
}

bool advanceEnvelope(Voice& voice)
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
        // The decay approaches sustain exponentially and snaps to it once within 1e-5, so the
        // stage always ends.
        voice.envValue = voice.envSustain + (voice.envValue - voice.envSustain) * voice.decayCoef;
        if (std::fabs(voice.envValue - voice.envSustain) < 1e-5f) {
            voice.envValue = voice.envSustain;
            voice.envStage = envSustain;
        }
        return false;
    case envSustain:
        // Sustain keeps applying the decay multiplier, so a changed sustain level is glided to
        // rather than jumped to.
        voice.envValue = voice.envSustain + (voice.envValue - voice.envSustain) * voice.decayCoef;
        return false;
    case envRelease:
        // A fast release uses the fixed 5 ms kill multiplier instead of the release setting.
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
