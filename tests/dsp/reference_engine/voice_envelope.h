// The amplitude envelope of a voice: a 3 ms attack, a decay to the sustain level, and a
// release (normal or fast), with its coefficients worked out for the voice's internal rate.
#pragma once

#include "voice.h"

namespace zembrik::dsp {

// Attack increment per sample, decay, release and fast-release multipliers per sample for
// the given settings at the voice's envRate. The attack always lasts 3 ms.
void giveEnvelopeSettings(Voice& voice, const EnvelopeSettings& settings);

// One sample of the amplitude envelope. Returns true when the voice ends after this sample:
// the stage was idle, or the release fell below 1e-4.
bool advanceEnvelope(Voice& voice);

} // namespace zembrik::dsp
