// The sub oscillator: a sine one octave below the voice, added to both channels. It only
// runs (and its phase only moves) while its level is above 0.001.
#pragma once

#include "oscillator_math.h"

namespace zembrik::dsp {

inline float renderSub(double& phase, const SineTable& sine, double frequencyHz, double rate, float level)
{
    if (!(level > 0.001f))
        return 0.0f;
    phase = wrapPhase(phase + 0.5 * frequencyHz / rate);
    // The phase is wrapped already: read the table without readSine's second wrap.
    return 0.9f * level * readWrapped<kSineTableLength>(sine.samples.data(), phase);
}

} // namespace zembrik::dsp
