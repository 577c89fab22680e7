// The detune bloom: while a voice performs a move effect its oscillators' detune widens and
// settles back; while it glides without one, an extra spread swells and fades with the glide.
#pragma once

#include "engine/voice/voice.h"

namespace zembrik::dsp {

// The spread factor b and the extra spread e in cents of a voice now.
struct DetuneBloom {
    float factor = 1.0f;
    float extraCents = 0.0f;
};
DetuneBloom detuneBloom(const Voice& voice, float smoothedWash);

} // namespace zembrik::dsp
