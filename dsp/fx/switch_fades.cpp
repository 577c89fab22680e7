// The switch fades of the flat interface, for the switches the caller makes itself: a
// built-in effect taken into or out of the chain, the engine's own sound in or out.
#include "zembrik_dsp.h"

#include "common/sample_rate.h"
#include "common/switch_fade.h"

#include <algorithm>

extern "C" {

uint32_t switch_fade_samples(double rate)
{
    // An unusable rate (a host error) switches at once rather than reaching the conversion.
    return zembrik::dsp::isUsableSampleRate(rate) ? zembrik::dsp::switchFadeSamples(rate) : 1;
}

void switch_fade_gains(uint32_t* done, uint32_t length, bool open, float* gains, size_t n)
{
    if (done == nullptr || gains == nullptr)
        return;
    length = std::max(length, 1u); // a fade of no length would never shut
    uint32_t at = std::min(*done, length);
    for (size_t i = 0; i < n; ++i)
        gains[i] = zembrik::dsp::stepFade(at, length, open);
    *done = at;
}

} // extern "C"
