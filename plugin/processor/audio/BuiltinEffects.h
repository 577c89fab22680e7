#pragma once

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

    // Sets every effect's rate, which also clears its buffers, and the dynamics' lookahead.
    void setSampleRate(double rate);

    Reverb* reverbFx = nullptr;
    juce::AudioBuffer<float> reverbBuffer; // the reverb's wet output (audio)
    Chorus* chorusFx = nullptr;
    Delay* delayFx = nullptr;
    Dynamics* dynamicsFx = nullptr;
    // Written by prepareToPlay and by the audio thread's reset, read by the latency sum on
    // the message thread.
    std::atomic<int> lookaheadSamples{72};
    float reverbAmount = 0.35f; // the smoothed reverb mix (audio)

    JUCE_DECLARE_NON_COPYABLE(BuiltinEffects)
};

} // namespace zembrik2
