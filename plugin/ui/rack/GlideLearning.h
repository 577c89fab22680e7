// Keeps what the editor knows of the hosted synth's glide up to date: a synth that made no
// sound is listened to again now and then, a synth that reported a change gets its bend
// range pushed back and, once its state has settled, is probed again, and a sound picked in
// the synth's own window is copied to its other instances.
//
// Thread: message thread only (the editor's timer every half second, and the synth's
// window opening and closing). Of the audio thread's data it reads the slot's change flag
// by atomic exchange and takes the slot's spin lock for the one store of `needsSetup`; the
// probes go through the processor, which takes the locks they need.
#pragma once

#include "processor/Zembrik2Processor.h"

#include <juce_core/juce_core.h>

namespace zembrik2ui {

class GlideLearning {
public:
    explicit GlideLearning(zembrik2::Zembrik2Processor& processor);

    // A synth that made no sound may only have been loading: every fourth half second, eight
    // times, it is probed again. The count starts over once it is no longer silent.
    void retrySilentSynth();
    // Whether the silent synth is being listened to again (the glide help says so).
    bool isRetrying() const;
    int retries() const { return probeRetries; }

    // A change the synth reported, and a sound picked while its window is open.
    void followChanges(bool synthWindowOpen);

    // The synth's window opened: its state now is what a later change is measured against.
    void synthWindowOpened();
    // The player closed the window of instrument layer 0..2: its sound reaches the other
    // instances, and a changed sound is probed again.
    void instrumentWindowClosed(int layer);

    // The synth's state at its last probe here (or when its window opened).
    juce::MemoryBlock& probedState() { return stateAtProbe; }

private:
    zembrik2::Zembrik2Processor& processor;
    int probeRetries = 0;         // 0..32
    int stateCheckCountdown = -1; // half-seconds since the synth reported a change; -1 idle
    juce::MemoryBlock stateAtProbe;
    juce::MemoryBlock watchedState; // the synth's state last sampled while its window is open
    int watchedStateTicks = 0;      // samples that state stayed the same
};

} // namespace zembrik2ui
