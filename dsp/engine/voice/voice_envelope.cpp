/*
 * Copies a voice's envelope settings and works out its per-sample steps at the voice's envRate,
 * which envelopeSteps and advanceEnvelope in the header then read.
 */
#include "engine/voice/voice_envelope.h"

#include "common/one_pole.h"

#include <algorithm>

namespace zembrik::dsp {

void giveEnvelopeSettings(Voice& voice, const EnvelopeSettings& settings)
{
    const double rate = voice.envRate;
    voice.envAttack = settings.attack;
    voice.envDecay = settings.decay;
    voice.envSustain = settings.sustain;
    voice.envRelease = settings.release;
    // The 3 ms attack spans max(0.003 × rate, 1) samples: at 48000 Hz that is 144, so each step
    // adds 1/144.
    voice.envStep = static_cast<float>(1.0 / std::max(0.003 * rate, 1.0));
    voice.decayCoef = sixtyDbMultiplier(settings.decay, rate);
    voice.releaseCoef = sixtyDbMultiplier(settings.release, rate);
    voice.killCoef = sixtyDbMultiplier(0.005, rate);
}

} // namespace zembrik::dsp
