// The fades of switches made while notes sound: an oscillator or an effect's input coming in
// or going out, a crossfade from an oscillator's old output to its new one, the voices around
// a sound change. Short enough to feel immediate, long enough not to click; the gain follows
// the smootherstep, whose slope and curvature are zero at both ends, so that neither end of a
// fade is a corner either.
#pragma once

#include "common/smootherstep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zembrik::dsp {

inline constexpr double kSwitchFadeSeconds = 0.005;

// A switch fade's length in samples at a rate; one sample at the least.
inline uint32_t switchFadeSamples(double rate)
{
    return static_cast<uint32_t>(std::max(1.0, std::round(kSwitchFadeSeconds * rate)));
}

// The gain of a fade in after `done` of its `length` samples: 0 at the start, 1 once done.
inline float fadeInGain(uint32_t done, uint32_t length)
{
    return done >= length ? 1.0f : smootherstep(static_cast<float>(done) / static_cast<float>(length));
}

// Moves a fade one sample toward open (`done` up to `length`) or shut (down to 0) and
// returns its gain there.
inline float stepFade(uint32_t& done, uint32_t length, bool open)
{
    done = open ? std::min(done + 1, length) : (done > 0 ? done - 1 : 0);
    return fadeInGain(done, length);
}

} // namespace zembrik::dsp
