#pragma once

#include "processor/audio/SwitchFade.h"
#include "processor/rack/Rack.h"
#include "zembrik_dsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace zembrik2 {

// The built-in chorus, delay, reverb and dynamics stage, owned from construction to
// destruction. The audio thread runs them and, after a non-finite sample, clears them;
// prepareToPlay (never beside a block) sets their rate. A handle the library could not make
// is null, and every call on it does nothing.
struct BuiltinEffects {
    BuiltinEffects();
    ~BuiltinEffects();

    // Sets every effect's rate, which also clears its buffers, and the dynamics' lookahead;
    // the next block takes the chorus, delay and reverb switches as they stand.
    void setSampleRate(double rate);

    // Takes the switches of the chorus, delay and reverb for the block and marks in `running`
    // those that run in it: switched on, or still fading out (audio).
    void followSwitches(const BuiltinSwitches& builtinOn, double rate);

    Reverb* reverbFx = nullptr;
    juce::AudioBuffer<float> reverbBuffer; // the reverb's wet output (audio)
    Chorus* chorusFx = nullptr;
    Delay* delayFx = nullptr;
    Dynamics* dynamicsFx = nullptr;
    // Written by prepareToPlay and by the audio thread's reset, read by the latency sum on
    // the message thread.
    std::atomic<int> lookaheadSamples{72};
    float reverbAmount = 0.35f; // the smoothed reverb mix (audio)
    // The chorus, delay and reverb switches' fades and, in the chain's own form, which of the
    // three run in the block being rendered (audio).
    std::array<SwitchFade, builtinEffectCount> switchFades;
    BuiltinSwitches running{};

    JUCE_DECLARE_NON_COPYABLE(BuiltinEffects)
};

} // namespace zembrik2
