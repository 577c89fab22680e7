/*
 * Makes and frees the library's chorus, delay, reverb and dynamics handles, sets their rate, and
 * steps each switch's fade per block.
 */
#include "processor/audio/BuiltinEffects.h"

namespace zembrik2 {

BuiltinEffects::BuiltinEffects()
    : reverbFx(reverb_new()), chorusFx(chorus_new()), delayFx(delay_new()), dynamicsFx(dynamics_new())
{
}

BuiltinEffects::~BuiltinEffects()
{
    // Freed in the reverse order of creation.
    dynamics_free(dynamicsFx);
    delay_free(delayFx);
    chorus_free(chorusFx);
    reverb_free(reverbFx);
}

void BuiltinEffects::setSampleRate(double rate)
{
    chorus_set_sample_rate(chorusFx, rate);
    delay_set_sample_rate(delayFx, rate);
    reverb_set_sample_rate(reverbFx, rate);
    lookaheadSamples = dynamics_lookahead_samples(rate);
    dynamics_set_sample_rate(dynamicsFx, rate);
    // Restarted fades let the next block take the switches as they stand instead of finishing an
    // old fade.
    for (SwitchFade& fade : switchFades)
        fade.restart();
}

void BuiltinEffects::followSwitches(const BuiltinSwitches& builtinOn, double rate)
{
    for (size_t k = 0; k < switchFades.size(); ++k)
        running[k].store(switchFades[k].follow(builtinOn[k].load(), rate), std::memory_order_relaxed);
}

} // namespace zembrik2
